// The program's one transfer manager, made at start-up after the dispatcher
// and emptied by the main frame's destruction before the dispatcher goes.
#pragma once

#include "dcc/DCCMgr.h"

// Makes DCCMgr() and installs it as the session's DccOffers.
TDCCMgr& StartTransferManager(DCCServices services);
// Uninstalls it and deletes every transfer (sockets and files closed), then
// the manager. Safe to call twice.
void StopTransferManager();
// The running manager; null before StartTransferManager and after
// StopTransferManager.
TDCCMgr* DCCMgr();
