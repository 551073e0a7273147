// Windows made by the server. A fake server on a loopback port signs the
// real frame's server window on (offscreen, 1200x800, default preferences
// in a temporary home), then sends in one write what a bouncer replays as
// a heavy user connects: the own JOINs of many channels, each with its
// topic and its members, then a PING; the burst ends at our PONG. Then, on
// new connections, JOINs forced on the client: 1,000, then 4,000.
//
//   connect_burst [channels] [members]     200 channels of 500 unless given
//
// Each of the three runs in a process of its own. Prints for each: seconds
// to the PONG, resident memory before and after (KB per channel window),
// and the milliseconds per window in the first and the last quarter (from
// one window's creation to the next; the last ends at the PONG). Then the
// netsplits at 50 x 2,000 and 1,000 x 100 and the show pass (--netsplit
// and --show below).
//
//   connect_burst --serve PORT PHASE...
//
// Serves the same workloads to an outside client (another program, or the
// program itself) on 127.0.0.1:PORT: signs it on, then each phase and a
// PING, printing the seconds from its first byte to the PONG. Phases:
// burst=CxM, joins=N, storm=N (private messages from N new senders),
// renames=N (N joins, renames and parts on one channel), pause=S (S
// seconds of nothing, for a look at the client meanwhile), typed (prints
// "await typed", then the wall-clock time at which the line typed meanwhile,
// "/msg bob typed-line-marker", arrived) and dcc (the same for the offer of
// a "/dcc send bob FILE"). After the last it keeps the link until the client
// closes it. split=CxM and rejoin=CxM are the netsplit after a burst=CxM: a
// tenth of its users QUIT, then rejoin their channels. flood=N is N channel
// lines to the burst's first channel.
//
//   connect_burst --netsplit C M [logs] [quit-script]
//
// In a process of its own: the burst of C channels of M, then the QUITs of
// a tenth of its users in one write, then their rejoin. Prints for each
// the seconds to the PONG, the main thread's CPU seconds and the
// microseconds per line. With logs, every window writes its log; with
// quit-script, one script takes SE_QUIT with a handler that does nothing.
//
//   connect_burst --show C M [N]
//
// In a process of its own: the burst, then Ctrl+Tab N times (every window
// unless given), each window painted before the next. Prints the resident
// memory and the heap in use after the burst and after the pass, and what
// each window brought forward added.
#include "bench/BenchFrame.h"
#include "bench/BurstWorkload.h"
#include "bench/FakeRoundServer.h"
#include "bench/FloodWorkload.h"
#include "bench/NetsplitWorkload.h"
#include "bench/OwnProcess.h"
#include "bench/ResidentMemory.h"
#include "settings/Prefs.h"
#include "windows/ToolWindows.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/MainWin.h"
#include "windows/scripting/ScriptingWindows.h"

#include <QApplication>
#include <QTimer>

#include <malloc.h>
#include <netinet/tcp.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using bench::Clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Phase {
    std::string name;
    std::string bytes;
    int windows = 0;
};

// Runs the phase on a new connection of the frame and prints its figures;
// false when it did not complete.
bool RunPhase(QApplication& app, TMainWin& frame, const Phase& phase, std::vector<Clock::time_point>& created)
{
    bench::FakeServer fake;
    TServerWin* server = frame.OpenServerWindow(fake.Settings());
    if (!bench::RunRound(app, fake, "")) {
        std::fprintf(stderr, "%s: the sign-on did not complete\n", phase.name.c_str());
        return false;
    }
    created.clear();
    const double before = ResidentMiB();
    const Clock::time_point start = Clock::now();
    if (!bench::RunRound(app, fake, phase.bytes) || created.size() != static_cast<std::size_t>(phase.windows)) {
        std::fprintf(stderr, "%s did not complete: %zu channel windows\n", phase.name.c_str(), created.size());
        return false;
    }
    const double after = ResidentMiB();
    const int quarter = phase.windows / 4;
    const double first = Ms(created[0], created[static_cast<std::size_t>(quarter)]) / quarter;
    const double last = Ms(created[static_cast<std::size_t>(phase.windows - quarter)], fake.PongAt()) / quarter;
    std::printf("%s: %.3f s to the PONG\n", phase.name.c_str(), Ms(start, fake.PongAt()) / 1000);
    std::printf("  resident memory %.1f MiB before, %.1f MiB after: %.0f KB per channel window\n", before, after,
                (after - before) * 1024.0 / phase.windows);
    std::printf("  first quarter %.3f ms per window, last quarter %.3f ms (%.2f times the first)\n", first, last,
                last / first);
    std::fflush(stdout);

    // The connection and its windows go before the next phase.
    fake.Close();
    delete server->parentWidget();
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    return true;
}

int RunInProcess(int argc, char** argv, std::size_t phaseIndex, int channels, int members)
{
    const std::string home = UseBenchHome("connect-burst");
    if (home.empty())
        return 1;

    QApplication app(argc, argv);
    PrepareBenchApplication();
    std::vector<Clock::time_point> created;
    created.reserve(8000);
    NoteCreationTimes(RegisteredWindows().channelWindow, created);

    NoLookups lookups;
    TMainWin frame(BenchFrameSetup(lookups));
    frame.resize(1200, 800);
    frame.show();

    const std::string burst = bench::ConnectBurst("me", channels, members);
    const std::vector<Phase> phases = {
        {std::to_string(channels) + "-channel burst (" + std::to_string(burst.size() / 1024) + " KB, " +
             std::to_string(channels * members) + " memberships)",
         burst, channels},
        {"1000 forced joins", bench::ForcedJoins("me", 1000, "f"), 1000},
        {"4000 forced joins", bench::ForcedJoins("me", 4000, "g"), 4000},
    };
    if (phaseIndex >= phases.size() || !RunPhase(app, frame, phases[phaseIndex], created))
        return 1;
    std::filesystem::remove_all(home);
    std::_Exit(0);  // tearing down the frame is not what is measured
}

double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double HeapInUseMiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Runs the event loop for that long: what was posted (paints included) is done.
void RunFor(QApplication& app, int ms)
{
    QTimer::singleShot(ms, &app, [] { QCoreApplication::exit(0); });
    app.exec();
}

// The frame signed on to a fake server and given the burst; false when
// either did not complete.
bool SignOnWithBurst(QApplication& app, TMainWin& frame, bench::FakeServer& fake, int channels, int members)
{
    frame.OpenServerWindow(fake.Settings());
    if (!bench::RunRound(app, fake, "")) {
        std::fprintf(stderr, "the sign-on did not complete\n");
        return false;
    }
    if (!bench::RunRound(app, fake, bench::ConnectBurst("me", channels, members))) {
        std::fprintf(stderr, "the burst did not complete\n");
        return false;
    }
    return true;
}

// One timed round of lines on the signed-on connection.
bool RunNetsplitRound(QApplication& app, bench::FakeServer& fake, const char* name, std::string lines, int count)
{
    const double cpuBefore = ThreadCpuSeconds();
    const Clock::time_point start = Clock::now();
    if (!bench::RunRound(app, fake, std::move(lines))) {
        std::fprintf(stderr, "%s did not complete\n", name);
        return false;
    }
    const double seconds = Ms(start, fake.PongAt()) / 1000;
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    std::printf("  %d %s: %.3f s to the PONG, %.3f s main-thread CPU, %.1f us per line\n", count, name, seconds, cpu,
                cpu * 1e6 / count);
    std::fflush(stdout);
    return true;
}

// What the frame starts with besides the defaults.
struct StartSettings {
    bool logs = false;        // every window writes its log
    bool quitScript = false;  // one script takes SE_QUIT and does nothing with it
};

// Stored in the home for the frame to load as it shows.
void StoreStartSettings(const StartSettings& settings, const std::string& home)
{
    if (settings.logs) {
        Preferences.SetLogChannels(true);
        Preferences.SetLogQueries(true);
        Preferences.SetLogServers(true);
    }
    if (settings.quitScript) {
        const std::string file = home + "/quit.vphp";
        std::ofstream(file) << "<?php\nRegisterEvent(function ($window, $mask) { return 1; }, SE_QUIT);\n";
        auto script = std::make_unique<TScript>();
        script->File = file;
        Preferences.GetScripts().Add(std::move(script));
        InstallScriptBridge();
    }
    Preferences.Save();
}

// Signs a frame on with the burst of channels x members in a home of its
// own, runs after(app, frame, fake), then ends the process.
template <typename After>
int AfterBurst(int argc, char** argv, const char* homeName, int channels, int members, After after,
               const StartSettings& settings = {})
{
    const std::string home = UseBenchHome(homeName);
    if (home.empty())
        return 1;
    QApplication app(argc, argv);
    PrepareBenchApplication();
    StoreStartSettings(settings, home);
    NoLookups lookups;
    TMainWin frame(BenchFrameSetup(lookups));
    frame.resize(1200, 800);
    frame.show();
    bench::FakeServer fake;
    if (!SignOnWithBurst(app, frame, fake, channels, members) || !after(app, frame, fake))
        return 1;
    fake.Close();
    std::filesystem::remove_all(home);
    std::_Exit(0);
}

int RunNetsplit(int argc, char** argv, int channels, int members, const StartSettings& settings)
{
    const auto split = [&](QApplication& app, TMainWin&, bench::FakeServer& fake) {
        std::printf("netsplit after the burst of %d channels of %d%s%s:\n", channels, members,
                    settings.logs ? ", logs on" : "", settings.quitScript ? ", an SE_QUIT script loaded" : "");
        int quits = 0;
        int joins = 0;
        std::string split = bench::NetsplitQuits(channels, members, &quits);
        std::string rejoin = bench::NetsplitRejoins(channels, members, &joins);
        return RunNetsplitRound(app, fake, "QUITs", std::move(split), quits)
               && RunNetsplitRound(app, fake, "rejoins", std::move(rejoin), joins);
    };
    return AfterBurst(argc, argv, "netsplit", channels, members, split, settings);
}

StartSettings NetsplitSettings(int argc, char** argv)
{
    StartSettings settings;
    for (int i = 4; i < argc; ++i) {
        settings.logs |= std::string_view(argv[i]) == "logs";
        settings.quitScript |= std::string_view(argv[i]) == "quit-script";
    }
    return settings;
}

int RunShowPass(int argc, char** argv, int channels, int members, int shows)
{
    const auto pass = [&](QApplication& app, TMainWin& frame, bench::FakeServer&) {
        RunFor(app, 100);
        const double residentBefore = ResidentMiB();
        const double heapBefore = HeapInUseMiB();
        if (shows < 0)
            shows = channels;
        for (int i = 0; i < shows; ++i) {
            frame.CycleWindows(false);
            RunFor(app, 10);
        }
        RunFor(app, 100);
        const double residentAfter = ResidentMiB();
        const double heapAfter = HeapInUseMiB();
        std::printf("show pass: %d of %d channel windows (%d members) brought forward with Ctrl+Tab\n", shows,
                    channels, members);
        std::printf("  resident memory %.1f MiB before, %.1f MiB after: %.0f KiB per window\n", residentBefore,
                    residentAfter, shows ? (residentAfter - residentBefore) * 1024 / shows : 0.0);
        std::printf("  heap in use %.1f MiB before, %.1f MiB after: %.0f KiB per window\n", heapBefore, heapAfter,
                    shows ? (heapAfter - heapBefore) * 1024 / shows : 0.0);
        std::fflush(stdout);
        return true;
    };
    return AfterBurst(argc, argv, "show-pass", channels, members, pass);
}

// The netsplits at 50 x 2,000 and 1,000 x 100 memberships (as they start,
// with logs, with logs and a quit script), and the show pass after the
// burst of channels x members, each in a process of its own.
int RunSplitsAndShows(int channels, int members)
{
    for (const auto& [c, m] : {std::pair{50, 2000}, std::pair{1000, 100}})
        for (const std::vector<std::string>& extra :
             {std::vector<std::string>{}, std::vector<std::string>{"logs"}, std::vector<std::string>{"logs", "quit-script"}}) {
            std::vector<std::string> arguments{"--netsplit", std::to_string(c), std::to_string(m)};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            if (!bench::RunInOwnProcess(arguments))
                return 1;
        }
    return bench::RunInOwnProcess({"--show", std::to_string(channels), std::to_string(members)}) ? 0 : 1;
}

// The outside client's side.

bool ReadMore(int fd, std::string& seen)
{
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    seen.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Answers CAP LS with no capabilities; returns the nick once NICK and USER
// have come, empty when the client left.
std::string SignOn(int fd)
{
    std::string seen;
    std::string nick;
    bool user = false;
    bool capAnswered = false;
    while (nick.empty() || !user) {
        if (!ReadMore(fd, seen))
            return {};
        std::size_t end;
        while ((end = seen.find('\n')) != std::string::npos) {
            std::string line = seen.substr(0, end);
            seen.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.starts_with("NICK ")) {
                nick = line.substr(5);
                if (!nick.empty() && nick.front() == ':')
                    nick.erase(0, 1);
            } else if (line.starts_with("USER ")) {
                user = true;
            } else if (line.starts_with("CAP LS") && !capAnswered) {
                capAnswered = true;
                bench::SendAll(fd, ":irc.example.org CAP * LS :\r\n");
            }
        }
    }
    bench::SendAll(fd, ":irc.example.org 001 " + nick + " :Welcome to the fake network " + nick + "\r\n" +
                           ":irc.example.org 002 " + nick + " :Your host is irc.example.org\r\n" +
                           ":irc.example.org 003 " + nick + " :This server was created today\r\n" +
                           ":irc.example.org 004 " + nick + " irc.example.org fake-1 iosw biklmnopstv\r\n" +
                           ":irc.example.org 005 " + nick +
                           " PREFIX=(ov)@+ CHANTYPES=# CHANMODES=b,k,l,imnpst NETWORK=Fake :are supported\r\n" +
                           ":irc.example.org 376 " + nick + " :End of MOTD command\r\n");
    return nick;
}

// What an await phase waits for in the client's lines; empty for the other phases.
std::string AwaitedText(const std::string& phase)
{
    if (phase == "typed")
        return "PRIVMSG bob :typed-line-marker";
    if (phase == "dcc")
        return "PRIVMSG bob :\x01" "DCC SEND ";
    return {};
}

// split=CxM or rejoin=CxM.
std::string NetsplitPhaseBytes(const std::string& kind, const std::string& value)
{
    int channels = 200;
    int members = 500;
    std::sscanf(value.c_str(), "%dx%d", &channels, &members);
    return kind == "split" ? bench::NetsplitQuits(channels, members) : bench::NetsplitRejoins(channels, members);
}

// flood=N: N lines of the channel flood to the burst's first channel.
std::string FloodPhaseBytes(const std::string& value)
{
    return bench::FloodLines(bench::BurstChannel(0), std::max(1, std::atoi(value.c_str())));
}

std::string PhaseBytes(const std::string& phase, const std::string& nick, int index)
{
    const std::size_t equals = phase.find('=');
    const std::string kind = phase.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : phase.substr(equals + 1);
    const std::string tag = "p" + std::to_string(index);
    if (kind == "burst") {
        int channels = 200;
        int members = 500;
        std::sscanf(value.c_str(), "%dx%d", &channels, &members);
        return bench::ConnectBurst(nick, channels, members);
    }
    if (kind == "split" || kind == "rejoin")
        return NetsplitPhaseBytes(kind, value);
    if (kind == "flood")
        return FloodPhaseBytes(value);
    const int count = std::max(1, std::atoi(value.c_str()));
    if (kind == "joins")
        return bench::ForcedJoins(nick, count, tag + "j");
    if (kind == "storm")
        return bench::QueryStorm(nick, count, tag + "q");
    if (kind == "renames")
        return bench::RenameRounds(nick, count, tag + "r");
    return {};
}

int Serve(int port, const std::vector<std::string>& specs)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const int client = ::accept(listener, nullptr, nullptr);
    const int noDelay = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    const std::string nick = SignOn(client);
    if (nick.empty()) {
        std::fprintf(stderr, "the client left before signing on\n");
        return 1;
    }
    std::string seen;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].starts_with("pause=")) {
            std::printf("pause\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(std::atoi(specs[i].c_str() + 6)));
            continue;
        }
        if (const std::string awaited = AwaitedText(specs[i]); !awaited.empty()) {
            // The lines since the last phase may still hold an earlier one.
            seen.clear();
            std::printf("await %s\n", specs[i].c_str());
            std::fflush(stdout);
            while (seen.find(awaited) == std::string::npos) {
                if (!ReadMore(client, seen)) {
                    std::fprintf(stderr, "the client left during %s\n", specs[i].c_str());
                    return 1;
                }
                if (seen.size() > 65536)
                    seen.erase(0, seen.size() - awaited.size());
            }
            const double wall =
                std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            std::printf("%s: arrived at %.6f\n", specs[i].c_str(), wall);
            std::fflush(stdout);
            continue;
        }
        const std::string bytes = PhaseBytes(specs[i], nick, static_cast<int>(i));
        if (bytes.empty()) {
            std::fprintf(stderr, "unknown phase %s\n", specs[i].c_str());
            return 1;
        }
        const std::string token = "bench-round-end-" + std::to_string(i);
        const Clock::time_point start = Clock::now();
        if (!bench::SendAll(client, bytes + "PING :" + token + "\r\n")) {
            std::fprintf(stderr, "the client left during %s\n", specs[i].c_str());
            return 1;
        }
        seen.clear();
        while (seen.find(token) == std::string::npos) {
            if (!ReadMore(client, seen)) {
                std::fprintf(stderr, "the client left during %s\n", specs[i].c_str());
                return 1;
            }
            // Only the tail can still hold the token.
            if (seen.size() > 65536)
                seen.erase(0, seen.size() - 256);
        }
        std::printf("%s: %.3f s to the PONG (%zu KB)\n", specs[i].c_str(), Ms(start, Clock::now()) / 1000,
                    bytes.size() / 1024);
        std::fflush(stdout);
    }
    std::printf("done\n");
    std::fflush(stdout);
    while (ReadMore(client, seen))
        seen.clear();
    ::close(client);
    ::close(listener);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string_view(argv[1]) == "--serve")
        return Serve(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    if (argc > 3 && std::string_view(argv[1]) == "--netsplit")
        return RunNetsplit(argc, argv, std::max(1, std::atoi(argv[2])), std::max(2, std::atoi(argv[3])),
                           NetsplitSettings(argc, argv));
    if (argc > 3 && std::string_view(argv[1]) == "--show")
        return RunShowPass(argc, argv, std::max(1, std::atoi(argv[2])), std::max(2, std::atoi(argv[3])),
                           argc > 4 ? std::atoi(argv[4]) : -1);
    if (argc > 4 && std::string_view(argv[1]) == "--phase")
        return RunInProcess(argc, argv, static_cast<std::size_t>(std::atoi(argv[2])), std::atoi(argv[3]),
                            std::atoi(argv[4]));
    const int channels = argc > 1 ? std::max(4, std::atoi(argv[1])) : 200;
    const int members = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    for (int phase = 0; phase < 3; ++phase)
        if (!bench::RunInOwnProcess({"--phase", std::to_string(phase), std::to_string(channels), std::to_string(members)}))
            return 1;
    return RunSplitsAndShows(channels, members);
}
