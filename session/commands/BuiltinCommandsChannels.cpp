// The commands about channels.
#include "session/commands/CommandInterpreter.h"

#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/channel/ChannelData.h"
#include "session/targets/ConnectionWindows.h"
#include "session/targets/ChannelTarget.h"
#include "settings/Server.h"

namespace {

// Turns the channel commands into IRC lines for the server. ExecuteCommand has checked the
// argument count before a handler runs, so handlers index the arguments their minimum guarantees
// without testing again. The channel comes from the arguments, from the conversation the command
// was typed in, or from the first with the second as fallback. Most lines go through the send
// queue, whose result tells JOIN and CYCLE whether to report a refusal or mark the window as
// rejoining. A context that is a query counts as no channel.
ChannelTarget* ChannelOf(ConversationTarget* context)
{
    return context ? context->AsChannel() : nullptr;
}

// The context channel's name, replaced by the argument at index when given.
std::string NamedChannel(ConversationTarget* context, const CommandInterpreter::CommandArgs& args, std::size_t index)
{
    // A given argument wins even over an open channel. With neither, the result is an empty
    // string, which the callers test before building a line.
    if (index < args.size())
        return args[index];
    ChannelTarget* channel = ChannelOf(context);
    return channel ? channel->Name() : std::string();
}

// The words of a comma list; empty words stay, so that keys keep their places.
std::vector<std::string> CommaList(std::string_view text)
{
    std::vector<std::string> words;
    if (text.empty())
        return words;
    // Each pass takes the word before the comma and drops both, so "a,,b" gives "a", "" and "b".
    for (std::size_t comma; (comma = text.find(',')) != std::string_view::npos; text.remove_prefix(comma + 1))
        words.emplace_back(text.substr(0, comma));
    // What follows the last comma is a word too, even when empty: "a," gives "a" and "".
    words.emplace_back(text);
    return words;
}

}  // namespace

void CommandInterpreter::CmdJoinChannels(ConversationTarget*, const CommandArgs& args)
{
    // JOIN takes its argument raw, so the line holds the channel list, a blank and then the key
    // list, for example "#a,#b k1,k2".
    const std::string_view line = args.front();
    const std::size_t blank = line.find(' ');
    const std::vector<std::string> channels = CommaList(line.substr(0, blank));
    const std::vector<std::string> keys =
        CommaList(blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1));
    // Channels and keys are paired by position before any channel is dropped. With "#a,#b k1,k2"
    // and #a already joined, only #b remains and it still carries k2.
    std::vector<JoinChannel> joining;
    ChannelTarget* open = nullptr;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        ChannelTarget* window = channels[i].empty() ? nullptr : connection_.Windows().FindChanWin(channels[i]);
        if (window)
            open = window;
        // A window that was left joins again.
        if (window && !window->State().IsSet(CHAN_LEFT))
            continue;
        joining.push_back({channels[i], i < keys.size() ? keys[i] : std::string()});
    }
    // Only one window comes forward: the last one named that exists, whether or not it was left.
    if (open)
        connection_.Sink().BringForward(*open);
    // Equal sizes mean that nothing was dropped, so the line goes out as typed. Otherwise new
    // lines are built from the remaining pairs; when none remain, nothing is sent and nothing is
    // reported.
    if (joining.size() == channels.size()) {
        if (connection_.Queue().QueueLine("JOIN " + std::string(line)))
            return;
    } else {
        bool queued = true;
        // QueueLine stands left of the && so that a refused line does not keep the later ones from
        // being tried.
        for (const std::string& join : JoinLines(joining))
            queued = connection_.Queue().QueueLine(join) && queued;
        if (queued)
            return;
    }
    for (const JoinChannel& channel : joining)
        connection_.Sink().JoinRefused(channel.name);
}

void CommandInterpreter::CmdKick(ConversationTarget* context, const CommandArgs& args)
{
    // CMD_NEEDS_CONTEXT also lets a query through, so the channel still has to be checked.
    ChannelTarget* channel = ChannelOf(context);
    if (!channel)
        return;
    const std::string reason = JoinWords(args, 1);
    // Goes out by SendLineNow, not through the queue as the other commands here do. The colon lets
    // the reason contain blanks, and without a reason the parameter is left out.
    connection_.SendLineNow("KICK " + channel->Name() + " " + args[0] + (reason.empty() ? std::string() : " :" + reason));
}

void CommandInterpreter::CmdTopic(ConversationTarget* context, const CommandArgs& args)
{
    ChannelTarget* channel = ChannelOf(context);
    if (!channel) {
        connection_.Sink().PrintToCurrent({}, "Not in a channel", EvError);
        return;
    }
    // Without an argument the line asks for the topic; with one it sets it, spacing kept because
    // TOPIC takes its argument raw.
    if (args.empty())
        connection_.Queue().QueueLine("TOPIC " + channel->Name());
    else
        connection_.Queue().QueueLine("TOPIC " + channel->Name() + " :" + args.front());
}

void CommandInterpreter::CmdInvite(ConversationTarget* context, const CommandArgs& args)
{
    const std::string channel = NamedChannel(context, args, 1);
    if (channel.empty())
        connection_.Sink().PrintToCurrent({}, "You must specify a channel to invite " + args[0] + " to", EvError);
    else
        connection_.Queue().QueueLine("INVITE " + args[0] + " " + channel);
}

// Takes the channel from the arguments alone; the conversation it was typed in plays no part.
void CommandInterpreter::CmdKnock(ConversationTarget*, const CommandArgs& args)
{
    connection_.Queue().QueueLine("KNOCK " + args[0] + " :" + JoinWords(args, 1));
}

void CommandInterpreter::CmdNames(ConversationTarget* context, const CommandArgs& args)
{
    const std::string channel = NamedChannel(context, args, 0);
    if (channel.empty())
        connection_.Sink().PrintToCurrent({}, "You must specify a channel", EvError);
    else
        connection_.Queue().QueueLine("NAMES " + channel);
}

void CommandInterpreter::CmdWho(ConversationTarget* context, const CommandArgs& args)
{
    const std::string channel = NamedChannel(context, args, 0);
    if (channel.empty())
        connection_.Sink().PrintToCurrent({}, "You must specify a channel", EvError);
    else
        connection_.Queue().QueueLine("WHO " + channel);
}

void CommandInterpreter::CmdCycle(ConversationTarget* context, const CommandArgs&)
{
    ChannelTarget* channel = ChannelOf(context);
    if (!channel)
        return;
    const std::string name = channel->Name();
    // The window waits for the rejoin only when both lines go out.
    if (!connection_.Queue().QueueLine("PART " + name + " :brb"))
        return;
    channel->AddMessage(std::nullopt, "Leaving " + name + "...", EvInfo, true);
    // The flags are set only once JOIN is queued. If PART was accepted but JOIN was not, the
    // window is not marked as awaiting a rejoin.
    if (connection_.Queue().QueueLine("JOIN " + name))
        channel->State().Set(CHAN_REJOIN_PENDING | CHAN_ANNOUNCE_JOIN);
}

void CommandInterpreter::CmdPart(ConversationTarget* context, const CommandArgs& args)
{
    std::string channel;
    std::string message;
    // A first word that does not start with one of the server's channel prefixes is part of the
    // message: "/PART see you" leaves the context channel with "see you".
    if (!args.empty() && connection_.Session().ChanTypes.find(args[0][0]) == std::string::npos) {
        message = JoinWords(args, 0);
    } else {
        if (!args.empty())
            channel = args[0];
        message = connection_.Server().PartMessage();
    }
    // The empty argument list makes NamedChannel look at the context alone.
    if (channel.empty())
        channel = NamedChannel(context, {}, 0);
    if (channel.empty())
        connection_.Sink().PrintToCurrent({}, "You must specify a channel to part", EvError);
    else
        connection_.Queue().QueueLine("PART " + channel + " :" + message);
}
