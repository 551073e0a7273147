// An IRC server stand-in on a loopback port for the windows' tests.
#pragma once

#include "tests/support/BoundedWait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// A server on a loopback port, served from the test's own event loop: it
// takes the connection and writes without blocking.
class LoopbackServer {
public:
    LoopbackServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackServer()
    {
        if (client_ >= 0)
            ::close(client_);
        ::close(listener_);
    }

    int Port() const { return port_; }
    // What the client sent so far; Forget drops it.
    const std::string& Received() const { return received_; }
    void Forget() { received_.clear(); }
    // Pumps the event loop until the client has sent the text.
    bool WaitFor(const std::string& text)
    {
        return WaitUntil([&] {
            if (client_ < 0)
                client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
            char buffer[4096];
            for (ssize_t n; client_ >= 0 && (n = ::recv(client_, buffer, sizeof buffer, 0)) > 0;)
                received_.append(buffer, static_cast<std::size_t>(n));
            return received_.find(text) != std::string::npos;
        });
    }
    // Everything, in as few writes as the socket takes.
    bool Send(std::string bytes)
    {
        return WaitUntil([&] {
            const ssize_t n = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0)
                bytes.erase(0, static_cast<std::size_t>(n));
            return bytes.empty();
        });
    }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    std::string received_;
};
