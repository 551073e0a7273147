// A main frame for the window benchmarks: no ident server, no update
// library, no clock ticks, and host look-ups that never answer, so its
// connections stay without a link.
#pragma once

#include "platform/network/HostResolver.h"
#include "settings/Server.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/MainWin.h"

class NoLookups : public HostQueries {
public:
    int Start(const QString&, QObject*, Answer) override { return ++lastId_; }
    void Abort(int) override {}

private:
    int lastId_ = 0;
};

inline MainWinSetup BenchFrameSetup(NoLookups& lookups)
{
    MainWinSetup setup;
    setup.hostQueries = &lookups;
    setup.identPort = 0;
    setup.updateLibrary = std::filesystem::path("/nonexistent/libZubUpdate.so");
    setup.timerMs = 3600 * 1000;
    return setup;
}

// A server window for 127.0.0.1 with the nick "me", never connected.
inline TServerWin* OpenBenchServer(TMainWin& frame)
{
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = "6667";
    settings.SetNicks("me");
    return frame.OpenServerWindow(settings);
}
