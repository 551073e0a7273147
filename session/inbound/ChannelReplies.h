// The numeric replies about channels: topics, names, modes, the ban,
// exception and invite lists, and the channel list of LIST.
#pragma once

#include "session/targets/ChannelTarget.h"

class ConnectionContext;
class IrcMessage;

class ChannelReplies {
public:
    // 332 and 333.
    static void HandleTopicReply(const IrcMessage& message, ConnectionContext& connection);
    static void HandleTopicWhoTime(const IrcMessage& message, ConnectionContext& connection);
    // 353 when names is true, else 366.
    static void HandleNames(const IrcMessage& message, ConnectionContext& connection, bool names);
    // 324.
    static void HandleChannelModes(const IrcMessage& message, ConnectionContext& connection);
    // 346 to 349, 367 and 368: into the open properties dialog, else printed.
    static void HandleModeListReply(const IrcMessage& message, ConnectionContext& connection, ModeListKind list,
                                    bool end);
    // 321, 322 and 323, in order for the channel-list window: an entry with
    // no listing open begins one (servers need not send 321).
    static void HandleListStart(const IrcMessage& message, ConnectionContext& connection);
    static void HandleListEntry(const IrcMessage& message, ConnectionContext& connection);
    static void HandleListEnd(const IrcMessage& message, ConnectionContext& connection);
    // An error reply (400 to 599): a refused join of the channel it names
    // is told, and that channel's mode buttons show its modes again.
    static void HandleErrorReply(const IrcMessage& message, ConnectionContext& connection);
    // A listing left open ends with the link.
    static void EndChannelList(ConnectionContext& connection);
};
