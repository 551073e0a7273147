// A fake IRC server on a loopback port for the frame benchmarks, served by
// a thread of the program: it signs the client on once, then each round
// sends the round's lines and a PING and ends the frame's event loop at our
// PONG. Also the workloads of channel rounds.
#pragma once

#include "settings/Server.h"
#include "tests/support/LoopbackSockets.h"

#include <QApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;

using loopback::SendAll;

// Reads until the text has arrived; false when the peer closed.
inline bool ReadUntil(int fd, std::string& seen, const std::string& text)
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

class FakeServer {
public:
    FakeServer()
    {
        std::uint16_t port = 0;
        listener_ = loopback::Listen(port);
        port_ = port;
    }
    ~FakeServer()
    {
        Join();
        ::close(listener_);
    }

    int Port() const { return port_; }
    // A server entry that connects here with the nick "me".
    TServer Settings() const
    {
        TServer settings;
        settings.Host = "127.0.0.1";
        settings.Port = std::to_string(port_);
        settings.SetNicks("me");
        return settings;
    }
    bool Succeeded() const { return ok_; }
    Clock::time_point PongAt() const { return pongAt_; }

    // Rounds after the first reuse the client's connection.
    void Start(std::string lines)
    {
        Join();
        ok_ = false;
        thread_ = std::thread([this, lines = std::move(lines)] {
            Serve(lines);
            // exit, not quit: quit would close the frame, which asks first.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
    }
    void Close()
    {
        Join();
        if (client_ >= 0)
            ::close(client_);
        client_ = -1;
    }

private:
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    void Serve(const std::string& lines)
    {
        std::string seen;
        if (client_ < 0) {
            client_ = ::accept(listener_, nullptr, nullptr);
            if (client_ < 0 || !ReadUntil(client_, seen, "USER "))
                return;
            seen.clear();
            if (!SendAll(client_, ":fake 001 me :Welcome\r\n"))
                return;
        }
        ok_ = SendAll(client_, lines + "PING :round-end\r\n") && ReadUntil(client_, seen, "PONG");
        pongAt_ = Clock::now();
    }

    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> ok_ = false;
    Clock::time_point pongAt_;
};

// Joins each channel, shows one line in it and parts it again.
inline std::string ChannelChurn(int channels, int round)
{
    std::string lines;
    for (int i = 0; i < channels; ++i) {
        const std::string name = "#r" + std::to_string(round) + "c" + std::to_string(i);
        lines += ":me!u@h JOIN " + name + "\r\n:x!u@h PRIVMSG " + name + " :a line\r\n:me!u@h PART " + name +
                 "\r\n";
    }
    return lines;
}

// Runs the frame's event loop until the server's round has ended (at most
// five minutes).
inline bool RunRound(QApplication& app, FakeServer& fake, std::string lines)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &app, [] { QCoreApplication::exit(1); });
    limit.start(300 * 1000);
    fake.Start(std::move(lines));
    return app.exec() == 0 && fake.Succeeded();
}

}  // namespace bench
