// The commands that pass a line through, and the mode batches.
#include "session/commands/CommandInterpreter.h"

#include "session/ConnectionContext.h"
#include "session/SendQueue.h"

// Puts a protocol word before the typed argument and queues the result, leaving the server to
// judge it. Commands marked CMD_RAW_ARGUMENT in the command table arrive here as one string with
// their spacing intact, and their minimum of one makes args.front() valid. The list mode commands
// differ only in the letter and sign they hand to SendModeBatch, which finds the channel and
// splits long lists.
void CommandInterpreter::CmdDccAllow(ConversationTarget*, const CommandArgs& args)
{
    connection_.Queue().QueueLine("DCCALLOW " + args.front());
}

void CommandInterpreter::CmdList(ConversationTarget*, const CommandArgs&)
{
    connection_.Queue().QueueLine("LIST");
}

void CommandInterpreter::CmdMode(ConversationTarget*, const CommandArgs& args)
{
    connection_.Queue().QueueLine("MODE " + args.front());
}

void CommandInterpreter::CmdNick(ConversationTarget*, const CommandArgs& args)
{
    connection_.Queue().QueueLine("NICK " + args.front());
}

void CommandInterpreter::CmdQuote(ConversationTarget*, const CommandArgs& args)
{
    // Serves both QUOTE and RAW; nothing is put before the text.
    connection_.Queue().QueueLine(args.front());
}

void CommandInterpreter::CmdUserIp(ConversationTarget*, const CommandArgs& args)
{
    connection_.Queue().QueueLine("USERIP " + args.front());
}

void CommandInterpreter::CmdWhoWas(ConversationTarget*, const CommandArgs& args)
{
    // WHOWAS is split into words, so only the first one is sent; several nicks have to be joined
    // by commas.
    connection_.Queue().QueueLine("WHOWAS " + args.front());
}

void CommandInterpreter::CmdBan(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'b', '+');
}

void CommandInterpreter::CmdUnban(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'b', '-');
}

void CommandInterpreter::CmdOp(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'o', '+');
}

void CommandInterpreter::CmdDeop(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'o', '-');
}

void CommandInterpreter::CmdVoice(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'v', '+');
}

void CommandInterpreter::CmdUnvoice(ConversationTarget* context, const CommandArgs& args)
{
    SendModeBatch(context, args, 'v', '-');
}
