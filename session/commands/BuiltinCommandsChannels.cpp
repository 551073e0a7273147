// The commands about channels.
#include "session/commands/CommandInterpreter.h"

#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/targets/ChannelTarget.h"
#include "settings/Server.h"

namespace {

ChannelTarget* ChannelOf(ConversationTarget* context)
{
    return context ? context->AsChannel() : nullptr;
}

// The context channel's name, replaced by the argument at index when given.
std::string NamedChannel(ConversationTarget* context, const CommandInterpreter::CommandArgs& args, std::size_t index)
{
    if (index < args.size())
        return args[index];
    ChannelTarget* channel = ChannelOf(context);
    return channel ? channel->Name() : std::string();
}

}  // namespace

void CommandInterpreter::CmdKick(ConversationTarget* context, const CommandArgs& args)
{
    ChannelTarget* channel = ChannelOf(context);
    if (!channel)
        return;
    const std::string reason = JoinWords(args, 1);
    connection_.SendLineNow("KICK " + channel->Name() + " " + args[0] + (reason.empty() ? std::string() : " :" + reason));
}

void CommandInterpreter::CmdTopic(ConversationTarget* context, const CommandArgs& args)
{
    ChannelTarget* channel = ChannelOf(context);
    if (!channel) {
        connection_.Sink().PrintToCurrent({}, "Not in a channel", EvError);
        return;
    }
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
    if (connection_.Queue().QueueLine("JOIN " + name))
        channel->State().Set(CHAN_REJOIN_PENDING | CHAN_ANNOUNCE_JOIN);
}

void CommandInterpreter::CmdPart(ConversationTarget* context, const CommandArgs& args)
{
    std::string channel;
    std::string message;
    if (!args.empty() && connection_.Session().ChanTypes.find(args[0][0]) == std::string::npos) {
        message = JoinWords(args, 0);
    } else {
        if (!args.empty())
            channel = args[0];
        message = connection_.Server().PartMessage();
    }
    if (channel.empty())
        channel = NamedChannel(context, {}, 0);
    if (channel.empty())
        connection_.Sink().PrintToCurrent({}, "You must specify a channel to part", EvError);
    else
        connection_.Queue().QueueLine("PART " + channel + " :" + message);
}
