// The program's one transfer manager, made at start-up after the dispatcher
// and emptied by the main frame's destruction before the dispatcher goes.
#pragma once

#include "dcc/DCCMgr.h"

// Makes DCCMgr() and installs it as the session's DccEngine.
TDCCMgr& StartDccEngine(DCCServices services);
// Uninstalls it and deletes every transfer (sockets and files closed), then
// the manager. Safe to call twice.
void StopDccEngine();
// The running manager; null before StartDccEngine and after StopDccEngine.
TDCCMgr* DCCMgr();
