// How long Velko's own lines wait while the user talks. A fake server on a
// loopback port signs a connection on (default timings: a line every 500
// ms after a burst); a script-like stream then queues one user line every
// 450 ms, a little faster than the throttle lets lines go, so that its
// burst allowance is soon used up. 30 s into the stream the server asks for
// a CTCP VERSION and times the reply from the request's write to its
// arrival. The stream stops once the reply came, or after 40 s. Prints
// each round's wait and their median.
//
//   own_lane_wait [rounds]     3 rounds unless given
#include "bench/SilentSink.h"
#include "platform/network/HostResolver.h"
#include "platform/socket/IODispatcher.h"
#include "session/SendQueue.h"
#include "session/ServerConnection.h"
#include "session/ident/Identd.h"
#include "settings/Server.h"
#include "tests/support/LoopbackSockets.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStreamMs = 450;
constexpr int kRequestAfterMs = 30000;
constexpr int kGiveUpMs = 40000;

// Reads until the text has arrived or the time is up; false then.
bool ReadUntil(int fd, std::string& seen, const std::string& text, Clock::time_point until)
{
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        timeval timeout{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return false;
        if (n > 0)
            seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// One round: the reply's wait in seconds; negative when it never came.
double Round(QCoreApplication& app)
{
    std::uint16_t port = 0;
    const int listener = loopback::Listen(port);
    std::atomic<double> wait{-1};
    std::atomic<bool> streaming{false};

    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        std::string seen;
        const Clock::time_point start = Clock::now();
        if (fd >= 0 && ReadUntil(fd, seen, "USER ", start + std::chrono::seconds(10))) {
            loopback::SendAll(fd, ":fake 001 me :Welcome me!u@h\r\n:fake 376 me :End of MOTD\r\n");
            streaming = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kRequestAfterMs));
            seen.clear();
            const Clock::time_point asked = Clock::now();
            loopback::SendAll(fd, ":peer!p@peer.host PRIVMSG me :\x01VERSION\x01\r\n");
            if (ReadUntil(fd, seen, "NOTICE peer :\x01VERSION", asked + std::chrono::milliseconds(kGiveUpMs)))
                wait = std::chrono::duration<double>(Clock::now() - asked).count();
        }
        streaming = false;
        if (fd >= 0)
            ::close(fd);
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });

    IODispatcher dispatcher;
    TIdentd identd(dispatcher, 0);
    HostResolver resolver;
    SilentSink sink;
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(port);
    settings.Nicks = {"me"};
    settings.Username = "u";
    settings.FailureAction = FailureNothing;
    ServerConnection connection(settings, dispatcher, identd, resolver, sink);

    int said = 0;
    QTimer stream;
    stream.setInterval(kStreamMs);
    QObject::connect(&stream, &QTimer::timeout, [&] {
        if (streaming)
            connection.Queue().QueueLine("PRIVMSG #stream :line " + std::to_string(++said));
    });
    stream.start();
    connection.Connect();
    app.exec();
    server.join();
    ::close(listener);
    return wait;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<double> waits;
    for (int i = 0; i < rounds; ++i) {
        const double wait = Round(app);
        if (wait < 0)
            std::printf("round %d: no reply within %d s\n", i + 1, kGiveUpMs / 1000);
        else
            std::printf("round %d: CTCP VERSION reply after %.3f s\n", i + 1, wait);
        waits.push_back(wait < 0 ? kGiveUpMs / 1000.0 : wait);
    }
    std::sort(waits.begin(), waits.end());
    std::printf("median wait under a line every %d ms: %.3f s\n", kStreamMs, waits[waits.size() / 2]);
    return 0;
}
