// A main frame for the window benchmarks: no ident server, no update
// library, no clock ticks, and host look-ups that never answer, so its
// connections stay without a link.
#pragma once

#include "platform/network/HostResolver.h"
#include "settings/Server.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/MainWin.h"
#include "windows/ToolWindows.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// Before the application: the offscreen platform unless one is given, and
// VELKO_HOME in a new folder under /tmp named for the benchmark. Returns
// the folder, empty when it could not be made.
inline std::string UseBenchHome(const std::string& name)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string home = "/tmp/velko-" + name + "-XXXXXX";
    if (!::mkdtemp(home.data()))
        return {};
    ::setenv("VELKO_HOME", home.c_str(), 1);
    return home;
}

// After the application, before the frame: what the program sets up there.
inline void PrepareBenchApplication()
{
    UseCheapChildFrames();
    RegisterConversationWindows();
}

// Notes when each window is asked of the factory, then makes it as before.
inline void NoteCreationTimes(ConversationFactory& factory, std::vector<std::chrono::steady_clock::time_point>& created)
{
    factory = [make = factory, &created](TServerWin& server, std::string_view name) {
        created.push_back(std::chrono::steady_clock::now());
        return make(server, name);
    };
}
