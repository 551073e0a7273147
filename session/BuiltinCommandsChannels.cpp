// The commands about channels.
#include "session/ServerConnection.h"

#include "session/SessionText.h"

namespace {

// Null both without a context and when the target is not a channel, so callers need a single
// check.
ChannelTarget* ChannelOf(ConversationTarget* context)
{
    return context ? context->AsChannel() : nullptr;
}

// The context channel's name, replaced by the argument at index when given.
std::string NamedChannel(ConversationTarget* context, const ServerConnection::CommandArgs& args, std::size_t index)
{
    // A given argument wins even when it is empty; callers that test for an empty name then report
    // it like a missing one.
    if (index < args.size())
        return args[index];
    ChannelTarget* channel = ChannelOf(context);
    return channel ? channel->Name() : std::string();
}

}  // namespace

// Reads args[0], the nick, without a check, so the command needs at least one argument. Outside a
// channel it ends silently.
void ServerConnection::CmdKick(ConversationTarget* context, const CommandArgs& args)
{
    ChannelTarget* channel = ChannelOf(context);
    if (!channel)
        return;
    const std::string reason = JoinWords(args, 1);
    // Sent by SendLineNow and not through the queue, unlike the other commands here. Without a
    // reason the " :" is left out too: "KICK #c bob", otherwise "KICK #c bob :reason".
    SendLineNow("KICK " + channel->Name() + " " + args[0] + (reason.empty() ? std::string() : " :" + reason));
}

void ServerConnection::CmdTopic(ConversationTarget* context, const CommandArgs& args)
{
    ChannelTarget* channel = ChannelOf(context);
    if (!channel) {
        PrintToCurrent({}, "Not in a channel", EvError);
        return;
    }
    // No argument asks the server for the topic. An empty one still sends "TOPIC #c :", which
    // clears it, so the test is on args and not on the text.
    if (args.empty())
        QueueLine("TOPIC " + channel->Name());
    else
        QueueLine("TOPIC " + channel->Name() + " :" + args.front());
}

void ServerConnection::CmdInvite(ConversationTarget* context, const CommandArgs& args)
{
    // Index 1, because args[0] is the nick: "bob" typed in #c gives "INVITE bob #c", "bob #d"
    // gives "INVITE bob #d".
    const std::string channel = NamedChannel(context, args, 1);
    if (channel.empty())
        PrintToCurrent({}, "You must specify a channel to invite " + args[0] + " to", EvError);
    else
        QueueLine("INVITE " + args[0] + " " + channel);
}

// Takes the channel from args[0] alone: the context is no help, as one knocks on a channel one is
// not in.
void ServerConnection::CmdKnock(ConversationTarget*, const CommandArgs& args)
{
    QueueLine("KNOCK " + args[0] + " :" + JoinWords(args, 1));
}

void ServerConnection::CmdNames(ConversationTarget* context, const CommandArgs& args)
{
    const std::string channel = NamedChannel(context, args, 0);
    if (channel.empty())
        PrintToCurrent({}, "You must specify a channel", EvError);
    else
        QueueLine("NAMES " + channel);
}

void ServerConnection::CmdWho(ConversationTarget* context, const CommandArgs& args)
{
    const std::string channel = NamedChannel(context, args, 0);
    if (channel.empty())
        PrintToCurrent({}, "You must specify a channel", EvError);
    else
        QueueLine("WHO " + channel);
}

void ServerConnection::CmdCycle(ConversationTarget* context, const CommandArgs&)
{
    ChannelTarget* channel = ChannelOf(context);
    if (!channel)
        return;
    const std::string name = channel->Name();
    // The window waits for the rejoin only when both lines go out.
    if (!QueueLine("PART " + name + " :brb"))
        return;
    // Reached only once the PART is queued; if the JOIN is then refused, this message stays but
    // the rejoin flags are not set.
    channel->AddMessage(std::nullopt, "Leaving " + name + "...", EvInfo, true);
    if (QueueLine("JOIN " + name))
        channel->State().Set(CHAN_REJOIN_PENDING | CHAN_ANNOUNCE_JOIN);
}

void ServerConnection::CmdPart(ConversationTarget* context, const CommandArgs& args)
{
    std::string channel;
    std::string message;
    // A first word that does not start with a channel prefix belongs to the message. With "#" in
    // ChanTypes, "see you" typed in #c sends "PART #c :see you", while "#d" parts #d with the
    // configured message.
    if (!args.empty() && session_.ChanTypes.find(args[0][0]) == std::string::npos) {
        message = JoinWords(args, 0);
    } else {
        if (!args.empty())
            channel = args[0];
        message = server_.PartMessage();
    }
    // Still empty when there were no arguments or they were all message; the empty list makes
    // NamedChannel use the context.
    if (channel.empty())
        channel = NamedChannel(context, {}, 0);
    if (channel.empty())
        PrintToCurrent({}, "You must specify a channel to part", EvError);
    else
        QueueLine("PART " + channel + " :" + message);
}
