// The commands that pass a line through, and the mode batches.
#include "session/ServerConnection.h"

// front() of an empty list is undefined, so this command and the others here that read
// args.front() must be called with at least one argument.
void ServerConnection::CmdDccAllow(ConversationTarget*, const CommandArgs& args)
{
    QueueLine("DCCALLOW " + args.front());
}

void ServerConnection::CmdJoin(ConversationTarget*, const CommandArgs& args)
{
    // Only the first argument is sent; a key or a list of channels has to be inside it.
    QueueLine("JOIN " + args.front());
}

void ServerConnection::CmdList(ConversationTarget*, const CommandArgs&)
{
    QueueLine("LIST");
}

void ServerConnection::CmdMode(ConversationTarget*, const CommandArgs& args)
{
    QueueLine("MODE " + args.front());
}

void ServerConnection::CmdNick(ConversationTarget*, const CommandArgs& args)
{
    QueueLine("NICK " + args.front());
}

void ServerConnection::CmdQuote(ConversationTarget*, const CommandArgs& args)
{
    // The argument is the whole line, with no command word put before it, but it still takes its
    // turn in the queue.
    QueueLine(args.front());
}

void ServerConnection::CmdUserIp(ConversationTarget*, const CommandArgs& args)
{
    QueueLine("USERIP " + args.front());
}

void ServerConnection::CmdWhoWas(ConversationTarget*, const CommandArgs& args)
{
    QueueLine("WHOWAS " + args.front());
}

// The ban and the five commands below differ only in the mode letter and sign they hand over: +b
// here, -b for the unban. The context goes on untested, so SendModeBatch has to deal with null.
void ServerConnection::CmdBan(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'b', '+');
}

void ServerConnection::CmdUnban(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'b', '-');
}

void ServerConnection::CmdOp(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'o', '+');
}

void ServerConnection::CmdDeop(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'o', '-');
}

void ServerConnection::CmdVoice(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'v', '+');
}

void ServerConnection::CmdUnvoice(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'v', '-');
}
