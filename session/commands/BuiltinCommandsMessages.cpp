// The commands that send messages and CTCP requests.
#include "session/commands/CommandInterpreter.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/QueryTarget.h"
#include "settings/Server.h"

#include <array>
#include <random>

namespace {

// Sends private messages, notices and CTCP requests, and shows the user's own side of them. MSG,
// ME, SLAP and PAGE print their text only after the queue has accepted the line, so a refused line
// leaves no trace of having been said. ME and SLAP speak to the conversation they were typed in;
// the others name their target in the arguments.
constexpr std::array<std::string_view, 5> kSlapObjects = {
    "a large trout", "a flying window", "Tux, the Linux penguin", "a huge Unix manual", "a rubber chicken",
};

// CTCP travels inside an ordinary message, marked by a 0x01 byte at each end.
std::string Ctcp(std::string_view body)
{
    return "\x01" + std::string(body) + "\x01";
}

}  // namespace

// The context must not be null; ME and SLAP carry CMD_NEEDS_CONTEXT, so ExecuteCommand stops them
// before this point. A context that is neither channel nor query gives an empty name.
std::string CommandInterpreter::ConversationName(ConversationTarget* context)
{
    if (ChannelTarget* channel = context->AsChannel())
        return channel->Name();
    if (QueryTarget* query = context->AsQuery())
        return query->Peer();
    return {};
}

void CommandInterpreter::PrintAction(ConversationTarget* context, std::string_view text)
{
    if (ChannelTarget* channel = context->AsChannel())
        channel->AddMessage(std::nullopt, text, EvAction, false);
    else if (QueryTarget* query = context->AsQuery())
        query->AddMessage(std::nullopt, text, EvAction, false, true);
}

void CommandInterpreter::CmdMsg(ConversationTarget*, const CommandArgs& args)
{
    const std::string& rest = args.front();
    // Only the first blank separates: "bob hi  there" goes to bob with both inner blanks kept.
    const std::size_t blank = rest.find(' ');
    const std::string target = rest.substr(0, blank);
    const std::string message = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    if (connection_.Queue().QueueLine("PRIVMSG " + target + " :" + message))
        connection_.Sink().PrintToCurrent(connection_.Session().Nick, "[to " + target + "] " + message, EvOwnMessage);
}

void CommandInterpreter::CmdNotice(ConversationTarget*, const CommandArgs& args)
{
    connection_.Queue().QueueLine("NOTICE " + args[0] + " :" + JoinWords(args, 1));
}

void CommandInterpreter::CmdCtcp(ConversationTarget*, const CommandArgs& args)
{
    // Only the CTCP command is put in upper case: "bob ping Abc" sends "PING Abc".
    std::string body = AsciiUpper(args[1]);
    for (std::size_t i = 2; i < args.size(); ++i)
        body += " " + args[i];
    connection_.Queue().QueueLine("PRIVMSG " + args[0] + " :" + Ctcp(body));
}

void CommandInterpreter::CmdMe(ConversationTarget* context, const CommandArgs& args)
{
    const std::string target = ConversationName(context);
    const std::string& rest = args.front();
    if (connection_.Queue().QueueLine("PRIVMSG " + target + " :" + Ctcp("ACTION " + rest)))
        PrintAction(context, connection_.Session().Nick + " " + rest);
}

void CommandInterpreter::CmdSlap(ConversationTarget* context, const CommandArgs& args)
{
    // Both bounds are included, hence the size less one: the five objects have indexes 0 to 4.
    std::uniform_int_distribution<std::size_t> pick(0, kSlapObjects.size() - 1);
    // The leading blank serves both uses below, after "ACTION" on the wire and after the nick on
    // the screen.
    const std::string text =
        " slaps " + args[0] + " around a bit with " + std::string(kSlapObjects[pick(RandomLineGenerator())]);
    const std::string target = ConversationName(context);
    if (connection_.Queue().QueueLine("PRIVMSG " + target + " :" + Ctcp("ACTION" + text)))
        PrintAction(context, connection_.Session().Nick + text);
}

void CommandInterpreter::CmdPage(ConversationTarget*, const CommandArgs& args)
{
    if (connection_.Queue().QueueLine("PRIVMSG " + args[0] + " :" + Ctcp("PAGE")))
        connection_.Sink().PrintToCurrent(Label("PAGE"), "Paging " + args[0] + "...", EvCTCP);
}
