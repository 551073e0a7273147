/*
 * Keeps one program-wide set of script bridge calls, empty at first and replaced whole by each
 * install.
 */
#include "windows/ScriptBridgeCalls.h"

namespace {

ScriptBridgeCalls& Installed()
{
    static ScriptBridgeCalls calls;
    return calls;
}

}  // namespace

void InstallScriptBridgeCalls(ScriptBridgeCalls calls)
{
    Installed() = std::move(calls);
}

const ScriptBridgeCalls& InstalledScriptBridgeCalls()
{
    return Installed();
}
