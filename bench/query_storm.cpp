// A storm of new query windows: a fake server on a loopback port signs the
// real frame's server window on, sends 2,000 private messages from 2,000
// new senders and then a PING, and the storm ends at our PONG. The frame is
// shown offscreen (1200x800) with its default preferences in a temporary
// home. Prints the milliseconds per new window for the first 100 and the
// last 100 windows (from one window's creation to the next; the last ends
// at the PONG), the whole storm, and resident memory per window.
#include "bench/BenchFrame.h"
#include "bench/ResidentMemory.h"
#include "windows/frame/ChildFrames.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/frame/MainWin.h"
#include "windows/conversation/ServerWin.h"
#include "windows/ToolWindows.h"

#include <QApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSenders = 2000;
constexpr int kEdge = 100;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until the text has arrived; false when the peer closed.
bool ReadUntil(int fd, std::string& seen, const std::string& text)
{
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// One client: welcome, the storm, PING, then waits for the PONG.
class FakeServer {
public:
    FakeServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~FakeServer()
    {
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }

    int Port() const { return port_; }
    bool Succeeded() const { return ok_; }
    Clock::time_point PongAt() const { return pongAt_; }

    void Start()
    {
        thread_ = std::thread([this] {
            Serve();
            // exit, not quit: quit would close the frame, which asks first.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
    }

private:
    void Serve()
    {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string seen;
        if (ReadUntil(fd, seen, "USER ")) {
            std::string storm = ":fake 001 me :Welcome\r\n";
            for (int i = 0; i < kSenders; ++i)
                storm += ":peer" + std::to_string(i) + "!u@host" + std::to_string(i) +
                         " PRIVMSG me :hello there, a line from a new sender\r\n";
            storm += "PING :storm-end\r\n";
            seen.clear();
            ok_ = SendAll(fd, storm) && ReadUntil(fd, seen, "PONG");
            pongAt_ = Clock::now();
        }
        ::close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> ok_ = false;
    Clock::time_point pongAt_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char home[] = "/tmp/velko-query-storm-XXXXXX";
    if (!::mkdtemp(home))
        return 1;
    ::setenv("VELKO_HOME", home, 1);

    QApplication app(argc, argv);
    UseCheapChildFrames();
    RegisterConversationWindows();
    // Each new query window's creation time, taken as the factory is asked.
    std::vector<Clock::time_point> created;
    created.reserve(kSenders);
    WindowRegistry& windows = RegisteredWindows();
    windows.queryWindow = [make = windows.queryWindow, &created](TServerWin& server, std::string_view nick) {
        created.push_back(Clock::now());
        return make(server, nick);
    };

    NoLookups lookups;
    TMainWin frame(BenchFrameSetup(lookups));
    frame.resize(1200, 800);
    frame.show();

    FakeServer fake;
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(fake.Port());
    settings.SetNicks("me");
    const double before = ResidentMiB();
    fake.Start();
    frame.OpenServerWindow(settings);
    QTimer::singleShot(120 * 1000, &app, [] { QCoreApplication::exit(1); });
    app.exec();

    if (!fake.Succeeded() || created.size() != static_cast<std::size_t>(kSenders)) {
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
    std::fflush(stdout);
    std::filesystem::remove_all(home);
    std::_Exit(0);  // tearing down 2,000 windows is not what is measured
}
