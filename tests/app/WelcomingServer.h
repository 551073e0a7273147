// A fake IRC server for exit tests: it welcomes the one client that
// connects, puts it in as many channels as asked (forced joins, as a bouncer
// does), and keeps every line the client sends until it goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class WelcomingServer {
public:
    WelcomingServer(std::string nick, int channels);
    ~WelcomingServer();
    WelcomingServer(const WelcomingServer&) = delete;
    WelcomingServer& operator=(const WelcomingServer&) = delete;

    std::string Port() const { return std::to_string(port_); }
    // Whether a received line starts with the word.
    bool Received(std::string_view word) const;

private:
    void Serve();
    void Answer(int client, const std::string& line) const;

    std::string nick_;
    int channels_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};
