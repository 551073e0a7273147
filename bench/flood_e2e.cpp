// The whole road from socket to screen. A fake server on loopback (a thread
// of this program) signs the client on, makes it join #flood, then sends a
// workload and a PING and times until the PONG comes back. The client is
// the real program: main frame, server window and a shown #flood window,
// offscreen, with channel and server logging on, the URL catcher on and one
// message filter. The same workload also goes through the headless path
// (a connection with a sink that shows nothing, as bench_receive) in the
// same run, and the figures are printed side by side with their ratio.
//
//   flood_e2e          100,000 channel lines of about 80 bytes (a tenth with
//                      formatting codes, a tenth with a link): lines/s
//   flood_e2e --names  a 10,000-member NAMES burst: milliseconds to PONG,
//                      beside the burst fed straight to the headless
//                      connection's line handling (as bench_names)
//
// Resident memory is printed before and after the windowed run.
#include "session/ServerConnection.h"

#include "bench/BenchFrame.h"
#include "bench/FloodWorkload.h"
#include "bench/NamesWorkload.h"
#include "bench/ResidentMemory.h"
#include "bench/SilentConnection.h"
#include "lists/NotifyHandler.h"
#include "session/HeadlessWindowHost.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "tests/support/LoopbackSockets.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/frame/AppForms.h"
#include "windows/frame/ChildFrames.h"

#include <QApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFloodLines = 100000;

std::string NamesBytes()
{
    std::string bytes;
    for (const std::string& line : NamesBurst('a', "#flood").lines)
        bytes += line + "\r\n";
    bytes += ":irc.example.org 366 me #flood :End of /NAMES list.\r\n";
    return bytes;
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A blocking peer on its own thread: one client, one workload.
class FakeServer {
public:
    explicit FakeServer(std::string workload) : workload_(std::move(workload))
    {
        std::uint16_t port = 0;
        listener_ = loopback::Listen(port);
        if (listener_ < 0) {
            std::fprintf(stderr, "cannot listen on loopback\n");
            std::exit(1);
        }
        port_ = port;
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeServer()
    {
        thread_.join();
        ::close(listener_);
    }

    int Port() const { return port_; }
    bool Done() const { return done_; }
    double Seconds() const { return seconds_; }

private:
    // Reads until a line holding word arrives; false at the end of the link.
    bool WaitFor(int fd, std::string_view word)
    {
        char chunk[4096];
        while (true) {
            const std::size_t found = received_.find(word);
            if (found != std::string::npos) {
                received_.erase(0, found + word.size());
                return true;
            }
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            received_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void Run()
    {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        // The PING after the workload goes out at once, not after the
        // client's delayed acknowledgement.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        if (WaitFor(fd, "USER ")) {
            WriteAll(fd, ":irc.example.org 001 me :Welcome\r\n:me!u@me.host JOIN #flood\r\nPING :ready\r\n");
            if (WaitFor(fd, "PONG") && WaitFor(fd, "ready")) {
                // The frame and the new channel window paint for the first
                // time before the clock starts.
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                const Clock::time_point start = Clock::now();
                WriteAll(fd, workload_);
                WriteAll(fd, "PING :done\r\n");
                if (WaitFor(fd, "PONG") && WaitFor(fd, "done")) {
                    seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
                    done_ = true;
                }
            }
        }
        if (!done_)
            std::fprintf(stderr, "the client stopped; last it sent: %s\n", received_.substr(0, 300).c_str());
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        // exit, not quit: quit would close the frame, which asks first.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }

    std::string workload_;
    std::string received_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> done_ = false;
    double seconds_ = 0;
    std::thread thread_;
};

TServer LoopbackSettings(int port)
{
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(port);
    settings.Username = "bench";
    settings.SetNicks("me");
    return settings;
}

// Seconds to PONG through a connection that shows nothing; negative on failure.
double HeadlessRun(const std::string& workload)
{
    FakeServer peer(workload);
    IODispatcher dispatcher;
    TIdentd identd(dispatcher, 0);
    HostResolver resolver;
    SilentSink sink;
    HeadlessWindowHost host;
    ServerConnection connection(LoopbackSettings(peer.Port()), dispatcher, identd, resolver, sink);
    connection.Windows().SetHost(&host);
    connection.Connect();
    QCoreApplication::exec();
    return peer.Done() ? peer.Seconds() : -1;
}

// The burst fed straight to the line handling, as bench_names does.
double HeadlessNamesMs()
{
    SilentConnection silent;
    HeadlessWindowHost host;
    silent.connection.Windows().SetHost(&host);
    silent.connection.Session().Nick = "me";
    silent.connection.Session().Flags.Set(SESSION_REGISTERED);
    silent.connection.HandleLine(":me!u@me.host JOIN #flood");
    const Phase burst = NamesBurst('a', "#flood");
    const Clock::time_point start = Clock::now();
    for (const std::string& line : burst.lines)
        silent.connection.HandleLine(line);
    silent.connection.HandleLine(":irc.example.org 366 me #flood :End of /NAMES list.");
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void SetUpPreferences(const std::string& home)
{
    Preferences.SetLogsDir(home + "/logs");
    Preferences.SetLogChannels(true);
    Preferences.SetLogServers(true);
    Preferences.SetLogTimestamp(true);
    Preferences.SetURLCatcherEnable(true);
    auto filter = std::make_unique<TFilter>();
    filter->Name = "codes";
    filter->Filter = "look";
    filter->Actions.Set(FilterChangeColor);
    filter->ColorToSet = 0x0000FF;
    Preferences.GetFilters().Add(std::move(filter));
}

struct WindowedResult {
    double seconds = -1;
    double residentBefore = 0;
    double residentAfter = 0;
};

WindowedResult WindowedRun(const std::string& workload)
{
    WindowedResult result;
    NoLookups lookups;
    TAppForms forms(BenchFrameSetup(lookups));
    TMainWin& frame = forms.MainWin();
    frame.resize(1200, 800);
    frame.show();
    FakeServer peer(workload);
    TServerWin* server = frame.OpenServerWindow(LoopbackSettings(peer.Port()));
    server->parentWidget()->resize(900, 600);
    result.residentBefore = ResidentMiB();
    server->Link().Connect();
    QCoreApplication::exec();
    result.residentAfter = ResidentMiB();
    if (peer.Done())
        result.seconds = peer.Seconds();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char home[] = "/tmp/velko-flood-XXXXXX";
    if (!::mkdtemp(home)) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("VELKO_HOME", home);
    const bool names = argc > 1 && std::string_view(argv[1]) == "--names";

    QApplication app(argc, argv);
    UseCheapChildFrames();
    RegisterConversationWindows();
    SetUpPreferences(home);
    QTimer::singleShot(300 * 1000, &app, [] {
        std::fprintf(stderr, "no PONG within 300 s\n");
        std::exit(2);
    });

    const std::string workload = names ? NamesBytes() : bench::FloodLines("#flood", kFloodLines);
    const double headless = HeadlessRun(workload);
    const WindowedResult windowed = WindowedRun(workload);
    if (headless < 0 || windowed.seconds < 0) {
        std::fprintf(stderr, "a run got no PONG\n");
        return 1;
    }
    if (names) {
        const double direct = HeadlessNamesMs();
        std::printf("names burst of %d members to PONG: windows %.1f ms, headless over loopback %.1f ms, "
                    "headless line handling %.1f ms; windows / headless handling %.1f\n",
                    kMembers, windowed.seconds * 1000, headless * 1000, direct, windowed.seconds * 1000 / direct);
    } else {
        const double rate = kFloodLines / windowed.seconds;
        const double headlessRate = kFloodLines / headless;
        std::printf("flood of %d lines to PONG: windows %.0f lines/s (%.3f s), headless %.0f lines/s (%.3f s); "
                    "headless / windows %.1f\n",
                    kFloodLines, rate, windowed.seconds, headlessRate, headless, headlessRate / rate);
    }
    std::printf("resident memory: %.1f MiB before the windowed run, %.1f MiB after it\n", windowed.residentBefore,
                windowed.residentAfter);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
