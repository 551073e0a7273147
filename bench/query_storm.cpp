// A storm of new query windows: a fake server on a loopback port signs the
// real frame's server window on, sends 2,000 private messages from 2,000
// new senders and then a PING, and the storm ends at our PONG. The frame is
// shown offscreen (1200x800) with its default preferences in a temporary
// home. Prints the milliseconds per new window for the first 100 and the
// last 100 windows (from one window's creation to the next; the last ends
// at the PONG), the whole storm, and resident memory per window. Renames:
// 1,000 rounds of a join, a rename and a part on one channel, before the
// storm and again with its windows open. Then the churn: resident memory
// after the storm's windows are closed and after rounds of channel windows
// opened and closed; and the whole time of storms of 500, 1,000, 2,000,
// 4,000 and 8,000 senders, each in a process of its own, with the first and
// the last quarter's time per window.
//
//   query_storm --storm N      only the storm of N senders
#include "bench/BenchFrame.h"
#include "bench/BurstWorkload.h"
#include "bench/FakeRoundServer.h"
#include "bench/OwnProcess.h"
#include "bench/ResidentMemory.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/frame/MainWin.h"
#include "windows/conversation/ServerWin.h"
#include "windows/ToolWindows.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::FakeServer;

constexpr int kSenders = 2000;
constexpr int kEdge = 100;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr int kRenameRounds = 1000;

std::string Storm(int senders, const std::string& tag)
{
    return bench::QueryStorm("me", senders, tag);
}

// The rename rounds' time to the PONG, in milliseconds; negative when they
// did not complete.
double RenameStorm(QApplication& app, FakeServer& fake, const std::string& tag)
{
    const Clock::time_point start = Clock::now();
    if (!bench::RunRound(app, fake, bench::RenameRounds("me", kRenameRounds, tag)))
        return -1;
    return Ms(start, fake.PongAt());
}

// Closes the connection's query windows and lets their deletion run.
void CloseQueries(QApplication& app, TServerWin& server)
{
    for (TConversationWin* window : server.Conversations())
        CloseChild(*window);
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    app.exec();
}

// The shown frame, noting each new query window's creation time as the
// factory is asked, and the fake server's connection once opened.
struct StormFrame {
    explicit StormFrame(std::vector<Clock::time_point>& created)
    {
        NoteCreationTimes(RegisteredWindows().queryWindow, created);
        frame.resize(1200, 800);
        frame.show();
    }
    void Open() { server = frame.OpenServerWindow(fake.Settings()); }

    NoLookups lookups;
    TMainWin frame{BenchFrameSetup(lookups)};
    FakeServer fake;
    TServerWin* server = nullptr;
};

// The storm of that many senders on a new frame, with the first and the
// last quarter's time per window.
int StormAlone(int argc, char** argv, int senders)
{
    const std::string home = UseBenchHome("query-storm");
    if (home.empty())
        return 1;
    QApplication app(argc, argv);
    PrepareBenchApplication();
    std::vector<Clock::time_point> created;
    created.reserve(static_cast<std::size_t>(senders));
    StormFrame storm(created);
    storm.Open();
    if (!bench::RunRound(app, storm.fake, "") ||
        !bench::RunRound(app, storm.fake, Storm(senders, "s" + std::to_string(senders) + "p")) ||
        created.size() != static_cast<std::size_t>(senders)) {
        std::fprintf(stderr, "the %d-sender storm did not complete\n", senders);
        return 1;
    }
    const std::size_t quarter = static_cast<std::size_t>(senders / 4);
    const double first = Ms(created[0], created[quarter]) / static_cast<double>(quarter);
    const double last = Ms(created[created.size() - quarter], storm.fake.PongAt()) / static_cast<double>(quarter);
    std::printf("%4d senders: %8.0f ms from the first window to the PONG; per window %.3f ms in the first "
                "quarter, %.3f ms in the last (%.2f times the first)\n",
                senders, Ms(created[0], storm.fake.PongAt()), first, last, last / first);
    std::fflush(stdout);
    storm.fake.Close();
    std::filesystem::remove_all(home);
    std::_Exit(0);  // tearing down the frame is not what is measured
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string_view(argv[1]) == "--storm")
        return StormAlone(argc, argv, std::max(4, std::atoi(argv[2])));
    const std::string home = UseBenchHome("query-storm");
    if (home.empty())
        return 1;

    QApplication app(argc, argv);
    PrepareBenchApplication();
    std::vector<Clock::time_point> created;
    created.reserve(kSenders);
    StormFrame storm(created);
    FakeServer& fake = storm.fake;
    const double before = ResidentMiB();
    storm.Open();
    const double renamesAlone = bench::RunRound(app, fake, "") ? RenameStorm(app, fake, "alone") : -1;
    if (renamesAlone < 0) {
        std::fprintf(stderr, "the renames did not complete\n");
        return 1;
    }
    if (!bench::RunRound(app, fake, Storm(kSenders, "peer")) || created.size() != static_cast<std::size_t>(kSenders)) {
        std::fprintf(stderr, "the storm did not complete: %zu query windows\n", created.size());
        return 1;
    }
    const double after = ResidentMiB();
    const double first = Ms(created[0], created[kEdge]) / kEdge;
    const double last = Ms(created[kSenders - kEdge], fake.PongAt()) / kEdge;
    std::printf("query storm: %d new query windows\n", kSenders);
    std::printf("first %d windows: %8.3f ms per window\n", kEdge, first);
    std::printf("last  %d windows: %8.3f ms per window (%.2f times the first)\n", kEdge, last, last / first);
    std::printf("whole storm: %.0f ms from the first window to the PONG\n", Ms(created[0], fake.PongAt()));
    std::printf("resident memory: %.1f MiB before, %.1f MiB after, %.1f KB per window\n", before, after,
                (after - before) * 1024.0 / kSenders);
    const double renamesAfter = RenameStorm(app, fake, "after");
    if (renamesAfter < 0) {
        std::fprintf(stderr, "the renames after the storm did not complete\n");
        return 1;
    }
    std::printf("%d joins, renames and parts: %.0f ms with no query windows, %.0f ms with %d open\n",
                kRenameRounds, renamesAlone, renamesAfter, kSenders);
    std::fflush(stdout);

    // Churn: the storm's windows closed, then rounds of channel windows
    // opened and closed; resident memory should stay where it settles.
    CloseQueries(app, *storm.server);
    std::printf("after closing the %d query windows: %.1f MiB\n", kSenders, ResidentMiB());
    constexpr int kChurnRounds = 10;
    constexpr int kChurnChannels = 200;
    for (int round = 1; round <= kChurnRounds; ++round) {
        if (!bench::RunRound(app, fake, bench::ChannelChurn(kChurnChannels, round))) {
            std::fprintf(stderr, "channel round %d did not complete\n", round);
            return 1;
        }
        if (round == 1 || round == kChurnRounds)
            std::printf("after %4d channel windows opened and closed: %.1f MiB\n", round * kChurnChannels,
                        ResidentMiB());
    }
    std::fflush(stdout);

    // The freeze for storms of each size, each on a fresh heap.
    for (const int senders : {500, 1000, 2000, 4000, 8000})
        if (!bench::RunInOwnProcess({"--storm", std::to_string(senders)}))
            return 1;
    fake.Close();
    std::filesystem::remove_all(home);
    std::_Exit(0);  // tearing down the frame is not what is measured
}
