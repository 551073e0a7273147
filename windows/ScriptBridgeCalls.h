// What the frame calls on the script bridge at start-up, every second and
// at exit. Each call does nothing until the bridge installs it.
#pragma once

#include <functional>

class TMainWin;

struct ScriptBridgeCalls {
    // The frame hands itself: output and the script functions reach it.
    std::function<void(TMainWin& frame)> CreateScriptHost;
    std::function<void()> LoadScripts;        // the enabled scripts, in list order
    std::function<void()> FlushScriptOutput;  // pending output to the scripting console
    std::function<void()> ReloadScripts;      // after the options dialog's OK
    std::function<void()> DestroyScriptHost;
};

// Installed before the frame is made.
void InstallScriptBridgeCalls(ScriptBridgeCalls calls);
const ScriptBridgeCalls& InstalledScriptBridgeCalls();

// Runs one of the calls when it is installed.
inline void RunScriptBridgeCall(const std::function<void()>& call)
{
    if (call)
        call();
}
