/*
 * Answers the script bridge's requests by asking the main frame for the window concerned and
 * passing on what that window holds. The frame sits in a QPointer, so once it is destroyed the
 * lookups give null, output is dropped and ShowConsole returns false. Connections and channels are
 * handed out as plain pointers without ownership.
 */
#include "windows/scripting/FrameScriptProgram.h"

#include "irc/IrcEvent.h"
#include "session/ConnectionContext.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/ConversationTarget.h"
#include "windows/conversation/ConversationWin.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/MainWin.h"
#include "windows/scripting/ScriptMessageBox.h"
#include "windows/scripting/ScriptingWin.h"

namespace {

TScriptingWin* Console(TMainWin* frame)
{
    return frame ? qobject_cast<TScriptingWin*>(frame->EnsureScriptingWin()) : nullptr;
}

}  // namespace

bool FrameScriptProgram::ShowConsole()
{
    return Console(frame_) != nullptr;
}

void FrameScriptProgram::AddOutputLine(std::string_view line)
{
    if (TScriptingWin* console = Console(frame_))
        console->AddOutputLine(line);
}

ConnectionContext* FrameScriptProgram::FindServer(std::string_view host) const
{
    TServerWin* server = frame_ ? frame_->FindServerWin(host) : nullptr;
    return server ? &server->Connection() : nullptr;
}

ConnectionContext* FrameScriptProgram::ActiveServer() const
{
    TServerWin* server = frame_ ? frame_->ActiveServerWin() : nullptr;
    return server ? &server->Connection() : nullptr;
}

// Null as soon as one step fails: no frame, no active channel window, a window without a target,
// or a target for which AsChannel gives null.
ChannelTarget* FrameScriptProgram::ActiveChannel() const
{
    TConversationWin* channel = frame_ ? frame_->ActiveChanWin() : nullptr;
    ConversationTarget* target = channel ? channel->Target() : nullptr;
    return target ? target->AsChannel() : nullptr;
}

void FrameScriptProgram::PrintInActiveWindow(std::string_view text)
{
    if (frame_)
        frame_->PrintInActiveWindow(std::nullopt, text, EvScript);
}

int FrameScriptProgram::ShowDialog(const ScriptDialog& dialog)
{
    // With the frame gone the box still runs, just without a parent.
    return RunScriptDialog(dialog, frame_);
}
