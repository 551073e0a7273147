// What a user does across channels: QUIT and NICK reach only the windows
// of the channels it is in (and its queries).
#pragma once

class ConnectionContext;
class IrcMessage;

class MemberEvents {
public:
    static void HandleQuit(const IrcMessage& message, ConnectionContext& connection);
    static void HandleNick(const IrcMessage& message, ConnectionContext& connection);
};
