/*
 * Owns the single manager; a second start first stops the old one.
 */
#include "dcc/TransferManager.h"

namespace {

TDCCMgr* running = nullptr;

}  // namespace

TDCCMgr& StartTransferManager(DCCServices services)
{
    StopTransferManager();
    running = new TDCCMgr(std::move(services));
    InstallDccOffers(running);
    return *running;
}

void StopTransferManager()
{
    if (!running)
        return;
    InstallDccOffers(nullptr);
    TDCCMgr* gone = running;
    // Cleared before the delete, so DCCMgr() answers null while the destructor runs.
    running = nullptr;
    delete gone;
}

TDCCMgr* DCCMgr()
{
    return running;
}
