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
    // 001: registered under the nick; the on-connect commands run.
    static void OnWelcome(const IrcMessage& message, ConnectionContext& connection);
    // The auto-join, once the welcome's announcements are in: JOIN lines
    // within the server's CHANLIMIT, leaving as registration does; the
    // channels left out are told in the server window.
    static void AutoJoin(ConnectionContext& connection);
    // Whether the line comes after the welcome's 002 to 005.
    static bool EndsWelcomeAnnouncements(const IrcMessage& message);
    // 432 and 433, and a 461 to NICK: the next nick while registering,
    // naming the refused one when none is left.
    static void HandleNickRefused(const IrcMessage& message, ConnectionContext& connection);
    // 437: printed, then the next nick while registering.
    static void HandleNickUnavailable(const IrcMessage& message, ConnectionContext& connection);
    // 431: the next nick while registering; printed otherwise.
    static void HandleNoNickGiven(const IrcMessage& message, ConnectionContext& connection);
    // 461.
    static void HandleNeedMoreParams(const IrcMessage& message, ConnectionContext& connection);
    // 005: MODES, CHANTYPES, NETWORK, PREFIX, CHANMODES, USERLEN, HOSTLEN
    // and CHANLIMIT, then the line.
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
