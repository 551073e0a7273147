/*
 * Serves one IRC client on a thread of its own: it answers USER with a welcome and the joins, and
 * records the lines for Received, which other threads may call under the mutex.
 */
#include "tests/app/WelcomingServer.h"

#include "tests/support/LoopbackSockets.h"

#include <poll.h>

// Relies on the order of declaration: port_ before Listen fills it, and thread_ last, so Serve
// finds the rest built.
WelcomingServer::WelcomingServer(std::string nick, int channels)
    : nick_(std::move(nick)), channels_(channels), listener_(loopback::Listen(port_)), thread_([this] { Serve(); })
{
}

WelcomingServer::~WelcomingServer()
{
    stop_ = true;
    // Serve notices stop_ within about 50 ms; the listener may close only after it has ended.
    thread_.join();
    close(listener_);
}

bool WelcomingServer::Received(std::string_view word) const
{
    const std::lock_guard lock(mutex_);
    for (const std::string& line : received_)
        if (line.starts_with(word))
            return true;
    return false;
}

void WelcomingServer::Answer(int client, const std::string& line) const
{
    if (!line.starts_with("USER "))
        return;
    std::string burst = ":irc.test.invalid 001 " + nick_ + " :Welcome " + nick_ + "!user@host.invalid\r\n";
    // Two channels give #channel0 and #channel1.
    for (int i = 0; i < channels_; ++i)
        burst += ":" + nick_ + "!user@host.invalid JOIN :#channel" + std::to_string(i) + "\r\n";
    loopback::SendAll(client, burst);
}

void WelcomingServer::Serve()
{
    int client = -1;
    std::string pending;
    while (!stop_) {
        // Once a client is there the listener is no longer polled, so no second one is accepted.
        pollfd watch{client >= 0 ? client : listener_, POLLIN, 0};
        if (poll(&watch, 1, 50) <= 0)
            continue;
        if (client < 0) {
            client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        char bytes[4096];
        const ssize_t got = recv(client, bytes, sizeof bytes, 0);
        if (got <= 0)
            break;
        pending.append(bytes, static_cast<std::size_t>(got));
        // An unfinished line stays in pending until its "\r\n" arrives.
        for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2)) {
            const std::string line = pending.substr(0, end);
            Answer(client, line);
            const std::lock_guard lock(mutex_);
            received_.push_back(line);
        }
    }
    if (client >= 0)
        close(client);
}
