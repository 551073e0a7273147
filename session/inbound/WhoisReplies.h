// The WHOIS replies that do more than print: the user's address, the idle time.
#pragma once

class ConnectionContext;
class IrcMessage;

class WhoisReplies {
public:
    // 311: the channel members and query peers with that nick take the user@host.
    static void HandleWhoisUser(const IrcMessage& message, ConnectionContext& connection);
    // 317: "<nick> has been idle <duration>[, signed on <date>]".
    static void HandleIdle(const IrcMessage& message, ConnectionContext& connection);
};
