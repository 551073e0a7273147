// The numeric replies about the connection itself: the welcome, refused
// nicks, the server's 005 announcements, the message of the day, an
// unknown command, ISON, an invitation sent, and the generic print.
#pragma once

#include <string_view>

class ConnectionContext;
class IrcMessage;
struct TIRCSession;

class NumericReplies {
public:
    // 001: registered under the nick; the on-connect commands and joins.
    static void OnWelcome(const IrcMessage& message, ConnectionContext& connection);
    // 433 and 437: the next nick while registering.
    static void HandleNickInUse(const IrcMessage& message, ConnectionContext& connection);
    static void HandleNickUnavailable(const IrcMessage& message, ConnectionContext& connection);
    // 005: MODES, CHANTYPES, NETWORK, PREFIX and CHANMODES, then the line.
    static void HandleISupport(const IrcMessage& message, ConnectionContext& connection);
    // A PREFIX value "(modes)characters"; anything else clears both.
    static void SetPrefixModes(TIRCSession& session, std::string_view value);
    // A CHANMODES value: its first four comma-separated groups, the missing
    // ones empty; letters of further groups stay unknown. An empty value
    // leaves the fixed set in force.
    static void SetChanModeGroups(TIRCSession& session, std::string_view value);
    // 372, 375, 376.
    static void HandleMotd(const IrcMessage& message, ConnectionContext& connection);
    // 421; a refused WHO marks the server as not knowing it.
    static void HandleNoSuchCommand(const IrcMessage& message, ConnectionContext& connection);
    // 303.
    static void HandleIson(const IrcMessage& message, ConnectionContext& connection);
    // 341.
    static void HandleInviting(const IrcMessage& message, ConnectionContext& connection);
    // p1 up to the last parameter, joined by blanks, in the current window.
    static void PrintNumeric(const IrcMessage& message, ConnectionContext& connection);
};
