/*
 * Keeps the one running transfer manager and the session's engine pointer in step.
 */
#include "dcc/DCCEngineInstall.h"

namespace {

TDCCMgr* running = nullptr;

}  // namespace

TDCCMgr& StartDccEngine(DCCServices services)
{
    StopDccEngine();
    running = new TDCCMgr(std::move(services));
    InstallDccEngine(running);
    return *running;
}

void StopDccEngine()
{
    if (!running)
        return;
    InstallDccEngine(nullptr);
    // Cleared before the delete, so code reached from the destructor finds no manager.
    TDCCMgr* gone = running;
    running = nullptr;
    delete gone;
}

TDCCMgr* DCCMgr()
{
    return running;
}
