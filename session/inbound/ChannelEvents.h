// What others and the own nick do on channels: MODE (also the user modes),
// JOIN, PART, TOPIC and KICK.
#pragma once

class ConnectionContext;
class IrcMessage;

class ChannelEvents {
public:
    static void HandleMode(const IrcMessage& message, ConnectionContext& connection);
    // The own JOIN makes the channel window or rejoins the one there is.
    static void HandleJoin(const IrcMessage& message, ConnectionContext& connection);
    static void HandlePart(const IrcMessage& message, ConnectionContext& connection);
    static void HandleTopic(const IrcMessage& message, ConnectionContext& connection);
    static void HandleKick(const IrcMessage& message, ConnectionContext& connection);
};
