/*
 * Looks up each message's command word, ignoring letter case, in a fixed table and calls the
 * handler found there, once the message has enough parameters. Numeric replies branch off to
 * HandleNumeric before the table is searched. A pending auto-join is looked at ahead of both.
 */
#include "session/inbound/LineDispatcher.h"

#include "irc/IrcMessage.h"
#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/inbound/ChannelEvents.h"
#include "session/inbound/InboundMessages.h"
#include "session/inbound/MemberEvents.h"
#include "session/inbound/NumericReplies.h"
#include "session/seams/ScriptEvents.h"

#include <array>
#include <string>
#include <string_view>

namespace {

using Handler = void (*)(const IrcMessage& message, ConnectionContext& connection);

struct CommandWord {
    std::string_view word;
    Handler handler;
    int needs;  // the parameters the handler cannot do without
};

// The count covers only what a handler must have: KICK needs 2, though HandleKick also reads a
// third, the optional reason. A "KICK #chan" has one parameter, so Dispatch returns false without
// calling the handler.
constexpr std::array<CommandWord, 14> kCommandWords = {{
    {"PRIVMSG", &InboundMessages::HandlePrivmsg, 2},
    {"NOTICE", &InboundMessages::HandleNotice, 2},
    {"MODE", &ChannelEvents::HandleMode, 2},
    {"JOIN", &ChannelEvents::HandleJoin, 1},
    {"PART", &ChannelEvents::HandlePart, 1},
    {"QUIT", &MemberEvents::HandleQuit, 0},
    {"TOPIC", &ChannelEvents::HandleTopic, 2},
    {"ERROR", &InboundMessages::HandleError, 1},
    {"NICK", &MemberEvents::HandleNick, 1},
    {"KICK", &ChannelEvents::HandleKick, 2},
    {"INVITE", &InboundMessages::HandleInvite, 2},
    {"PONG", &InboundMessages::HandlePong, 0},
    {"WALLOPS", &InboundMessages::HandleWallops, 1},
    {"PING", &LineDispatcher::HandlePing, 1},
}};

}  // namespace

bool LineDispatcher::Dispatch(const IrcMessage& message, ConnectionContext& connection)
{
    // Any message can end the welcome, so this comes before the split by kind. The message is then
    // handled as usual.
    if (connection.Session().AutoJoinPending && NumericReplies::EndsWelcomeAnnouncements(message))
        NumericReplies::AutoJoin(connection);
    if (message.IsNumeric())
        return HandleNumeric(message, connection);
    const std::string& command = message.GetCommand();
    for (const CommandWord& entry : kCommandWords) {
        if (EqualsNoCase(command, entry.word)) {
            if (message.ParamCount() < entry.needs)
                return false;
            entry.handler(message, connection);
            return true;
        }
    }
    // An unknown word counts as dealt with, so the caller does not show the line.
    return true;
}

void LineDispatcher::HandlePing(const IrcMessage& message, ConnectionContext& connection)
{
    const std::string& token = message.GetParam(0);
    // The result is not used: the PONG goes out whatever a script returns, as a server drops
    // clients that do not answer.
    FireScriptEvent(SE_PING, &connection, token);
    connection.SendLineNow("PONG " + token);
}
