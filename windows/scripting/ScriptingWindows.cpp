/*
 * Connects the scripting classes to the frame through registered callbacks, so the frame can make
 * the console and drive the script bridge by calling them. One FrameScriptProgram is kept here for
 * the script host, which works through a plain pointer to it.
 */
#include "windows/scripting/ScriptingWindows.h"

#include "scripting/VelkoScript.h"
#include "settings/Prefs.h"
#include "windows/frame/MainWin.h"
#include "windows/ScriptBridgeCalls.h"
#include "windows/ToolWindows.h"
#include "windows/scripting/FrameScriptProgram.h"
#include "windows/scripting/ScriptingWin.h"

#include <memory>

namespace {

std::unique_ptr<FrameScriptProgram>& Program()
{
    static std::unique_ptr<FrameScriptProgram> program;
    return program;
}

// Calls the given bridge method with the scripts from the preferences, or does nothing when no
// script host exists.
void WithBridge(void (VelkoScript::*call)(const ScriptsMgr&))
{
    if (VelkoScript* bridge = ScriptHost())
        (bridge->*call)(Preferences.GetScripts());
}

}  // namespace

void RegisterScriptingWindows()
{
    RegisteredWindows().tools[ToolWindow::ScriptingConsole] = [](QWidget* owner) -> QWidget* {
        auto* frame = qobject_cast<TMainWin*>(owner);
        // An owner that is not the main frame gets no console, since the window keeps a reference
        // to its frame.
        return frame ? new TScriptingWin(*frame) : nullptr;
    };
}

void InstallScriptBridge()
{
    ScriptBridgeCalls calls;
    calls.CreateScriptHost = [](TMainWin& frame) {
        // The program must exist first, because the host is created with its address.
        Program() = std::make_unique<FrameScriptProgram>(frame);
        CreateScriptHost(Program().get());
    };
    calls.LoadScripts = [] { WithBridge(&VelkoScript::LoadScripts); };
    calls.FlushScriptOutput = [] {
        if (VelkoScript* bridge = ScriptHost())
            bridge->FlushScriptOutput();
    };
    calls.ReloadScripts = [] { WithBridge(&VelkoScript::ReloadScripts); };
    calls.DestroyScriptHost = [] {
        // The host goes before the program it points to; the other order would leave it with a
        // dangling pointer.
        DestroyScriptHost();
        Program().reset();
    };
    InstallScriptBridgeCalls(std::move(calls));
}
