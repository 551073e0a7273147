// The commands that act inside the program.
#include "session/commands/CommandInterpreter.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/SessionSink.h"
#include "session/SessionText.h"
#include "session/seams/ScriptEvaluator.h"
#include "session/seams/VideoChatRequest.h"
#include "session/targets/ConnectionWindows.h"

// Handles commands whose work is done through the program's windows, help table and scripts
// instead of a plain server line. Results and errors are printed to the current window through the
// sink. CLEAR acts on the conversation it was typed in and falls back to the sink when there is
// none.
void CommandInterpreter::CmdClear(ConversationTarget* context, const CommandArgs&)
{
    if (context)
        context->ClearView();
    else
        connection_.Sink().ClearView();
}

void CommandInterpreter::CmdHelp(ConversationTarget*, const CommandArgs& args)
{
    const std::string label = Label("HELP");
    if (args.empty()) {
        for (const CommandEntry& entry : CommandTable())
            connection_.Sink().PrintToCurrent(label, entry.help, EvLocal);
        return;
    }
    // The whole name has to match, in either case, and without a slash: "join" finds JOIN, "/join"
    // finds nothing.
    for (const CommandEntry& entry : CommandTable()) {
        if (EqualsNoCase(entry.name, args[0])) {
            connection_.Sink().PrintToCurrent(label, entry.help, EvLocal);
            return;
        }
    }
    connection_.Sink().PrintToCurrent({}, args[0] + ": command not found", EvError);
}

void CommandInterpreter::CmdCall(ConversationTarget*, const CommandArgs& args)
{
    EvalScript(args.front());
}

void CommandInterpreter::CmdDcc(ConversationTarget*, const CommandArgs& args)
{
    const std::string& command = args[0];
    const std::string& nick = args[1];
    if (EqualsNoCase(command, "SEND")) {
        // The file is every word after the nick, put together again, so a name with single blanks
        // survives the splitting.
        connection_.Sink().DccSendFiles(nick, JoinWords(args, 2));
    } else if (EqualsNoCase(command, "CHAT")) {
        // Without a query window there is no one to offer the chat through, and the command ends
        // silently.
        if (QueryTarget* query = connection_.Windows().FindQueryWin(nick, true, false)) {
            query->BringToFront();
            query->OfferDccChat();
        }
    } else if (EqualsNoCase(command, "LUMIKO")) {
        SendVideoChatRequest(connection_, nick);
    } else {
        connection_.Sink().PrintToCurrent({}, "DCC " + command + " is something I don't know how to handle", EvError);
    }
}
