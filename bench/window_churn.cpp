// Channel windows opened and closed, round after round: a fake server on a
// loopback port signs the real frame's server window on, and each round
// makes it join 200 channels, shows one line in each and parts them again,
// then a PING ends the round at our PONG. The frame is shown offscreen
// (1200x800) with its default preferences in a temporary home.
//
//   window_churn [rounds]   50 rounds unless given
//
// Prints, after the sign-on and after rounds 1, 10, 25 and the last:
// resident memory, the heap in use (mallinfo2), and the Qt objects that
// should stay where they settle: the frame's descendants, every widget, the
// top-level widgets, the MDI sub-windows, the window-bar buttons, the
// menu-bar menus' actions and the server window's conversations.
#include "bench/BenchFrame.h"
#include "bench/FakeRoundServer.h"
#include "bench/ResidentMemory.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/MainWin.h"
#include "windows/frame/WindowBar.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kChannels = 200;

double HeapInUseMiB()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

qsizetype MenuBarActions(TMainWin& frame)
{
    qsizetype count = 0;
    for (QAction* action : frame.menuBar()->actions())
        if (QMenu* menu = action->menu())
            count += menu->actions().size();
    return count;
}

void PrintRound(int round, TMainWin& frame, TServerWin& server)
{
    std::printf("%5d %10.1f %10.2f %10lld %8lld %6lld %5lld %7zu %7lld %6zu\n", round, ResidentMiB(), HeapInUseMiB(),
                static_cast<long long>(frame.findChildren<QObject*>().size()),
                static_cast<long long>(QApplication::allWidgets().size()),
                static_cast<long long>(QApplication::topLevelWidgets().size()),
                static_cast<long long>(frame.MdiArea()->subWindowList().size()), frame.TaskBar()->Buttons().size(),
                static_cast<long long>(MenuBarActions(frame)), server.Conversations().size());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char home[] = "/tmp/velko-window-churn-XXXXXX";
    if (!::mkdtemp(home))
        return 1;
    ::setenv("VELKO_HOME", home, 1);

    QApplication app(argc, argv);
    UseCheapChildFrames();
    RegisterConversationWindows();
    NoLookups lookups;
    TMainWin frame(BenchFrameSetup(lookups));
    frame.resize(1200, 800);
    frame.show();

    bench::FakeServer fake;
    TServerWin* server = frame.OpenServerWindow(fake.Settings());

    std::printf("%d channel windows opened and closed a round\n", kChannels);
    std::printf("%5s %10s %10s %10s %8s %6s %5s %7s %7s %6s\n", "round", "RSS MiB", "heap MiB", "frame objs",
                "widgets", "tops", "subs", "buttons", "menu", "convs");
    if (!bench::RunRound(app, fake, "")) {
        std::fprintf(stderr, "the sign-on did not complete\n");
        return 1;
    }
    PrintRound(0, frame, *server);
    for (int round = 1; round <= rounds; ++round) {
        if (!bench::RunRound(app, fake, bench::ChannelChurn(kChannels, round))) {
            std::fprintf(stderr, "round %d did not complete\n", round);
            return 1;
        }
        if (round == 1 || round == 10 || round == 25 || round == rounds)
            PrintRound(round, frame, *server);
    }
    fake.Close();
    std::filesystem::remove_all(home);
    std::_Exit(0);  // tearing down the frame is not what is measured
}
