// Received messages: PRIVMSG (to a channel or privately), NOTICE, INVITE,
// WALLOPS, ERROR and PONG. CTCP requests and replies go on to the CTCP room.
#pragma once

#include <string_view>

class ConnectionContext;
class IrcMessage;

class InboundMessages {
public:
    static void HandlePrivmsg(const IrcMessage& message, ConnectionContext& connection);
    // The private-message road; prefixText goes before the text.
    static void HandlePrivateMessage(const IrcMessage& message, ConnectionContext& connection,
                                     std::string_view prefixText);
    static void HandleNotice(const IrcMessage& message, ConnectionContext& connection);
    static void HandleInvite(const IrcMessage& message, ConnectionContext& connection);
    static void HandleWallops(const IrcMessage& message, ConnectionContext& connection);
    static void HandleError(const IrcMessage& message, ConnectionContext& connection);
    // Ends the lag measurement, or is shown after SE_PONG.
    static void HandlePong(const IrcMessage& message, ConnectionContext& connection);
};
