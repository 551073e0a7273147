// The commands that act inside the program.
#include "session/ServerConnection.h"

#include "platform/Text.h"
#include "session/ScriptEvaluator.h"
#include "session/SessionText.h"
#include "session/VideoChatRequest.h"

// Typed outside a channel or query, the context is null and the sink clears its own view instead.
void ServerConnection::CmdClear(ConversationTarget* context, const CommandArgs&)
{
    if (context)
        context->ClearView();
    else
        sink_.ClearView();
}

void ServerConnection::CmdHelp(ConversationTarget*, const CommandArgs& args)
{
    const std::string label = Label("HELP");
    // Without an argument the help of every table entry is printed, in table order.
    if (args.empty()) {
        for (const CommandEntry& entry : CommandTable())
            PrintToCurrent(label, entry.help, EvLocal);
        return;
    }
    for (const CommandEntry& entry : CommandTable()) {
        // The first entry whose name matches, in any case, ends the search; the error below is
        // reached only when none did.
        if (EqualsNoCase(entry.name, args[0])) {
            PrintToCurrent(label, entry.help, EvLocal);
            return;
        }
    }
    PrintToCurrent({}, args[0] + ": command not found", EvError);
}

void ServerConnection::CmdCall(ConversationTarget*, const CommandArgs& args)
{
    EvalScript(args.front());
}

// Reads args[0] and args[1] unchecked, so it needs at least two arguments.
void ServerConnection::CmdDcc(ConversationTarget*, const CommandArgs& args)
{
    const std::string& command = args[0];
    const std::string& nick = args[1];
    if (EqualsNoCase(command, "SEND")) {
        // The words from the third on are joined again, so "SEND bob my file.txt" hands over "my
        // file.txt".
        sink_.DccSendFiles(nick, JoinWords(args, 2));
    } else if (EqualsNoCase(command, "CHAT")) {
        // Creates the query when there is none, and also takes one that is already a DCC chat
        // (skipDCC is false). Without a window nothing is offered.
        if (QueryTarget* query = FindQueryWin(nick, true, false)) {
            query->BringToFront();
            query->OfferDccChat();
        }
    } else if (EqualsNoCase(command, "LUMIKO")) {
        SendVideoChatRequest(*this, nick);
    } else {
        PrintToCurrent({}, "DCC " + command + " is something I don't know how to handle", EvError);
    }
}
