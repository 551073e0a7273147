// Answers identification queries (RFC 1413) for the registered connections,
// listening only while at least one registration exists. A failure to listen
// is silent: the server simply does not answer.
#pragma once

#include "platform/socket/Retired.h"
#include "platform/socket/SocketEvent.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IODispatcher;
class Socket;
class TcpSocket;
class TIdentd;

// One accepted ident connection.
class IdentCon {
public:
    IdentCon(TIdentd& owner, std::unique_ptr<TcpSocket> socket, int lifetimeMs);
    ~IdentCon();
    IdentCon(const IdentCon&) = delete;
    IdentCon& operator=(const IdentCon&) = delete;

    // Stops the connection and hands it back to its owner for freeing.
    void Close();

private:
    static void OnSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value, void* user);
    void OnData(int count);
    void Answer();
    bool Receive();

    TIdentd& Owner;
    std::string Pending;                   // the request so far, without its line end
    std::array<char, 256> buffer_{};       // each receive leaves room for a NUL
    std::unique_ptr<TcpSocket> socket_;    // after buffer_: a pending receive fills it
    QTimer lifeTimer_;
};

class TIdentd {
public:
    static constexpr std::uint16_t kIdentPort = 113;
    // How long an accepted connection may stay open, requests or not.
    static constexpr int kDefaultLifetimeMs = 30000;
    static constexpr std::size_t kMaxConnections = 10;
    static constexpr std::size_t kMaxRequest = 1000;
    // Reply bytes a peer may leave unread; past that it is closed.
    static constexpr int kMaxUnsentReply = 4096;

    explicit TIdentd(IODispatcher& dispatcher, std::uint16_t port = kIdentPort,
                     int lifetimeMs = kDefaultLifetimeMs);
    ~TIdentd();
    TIdentd(const TIdentd&) = delete;
    TIdentd& operator=(const TIdentd&) = delete;

    // A connection from localPort to the server at remoteAddress (network
    // order) and remotePort; duplicates allowed. Listens when idle.
    void AddUser(std::uint16_t localPort, std::string_view userName, std::uint32_t remoteAddress,
                 std::uint16_t remotePort);
    // The first registration of the port; idle once none is left (open
    // ident connections stay).
    void RemoveUser(std::uint16_t localPort);
    // The user name of the first registration of the port; empty when none.
    std::string FindUser(std::uint16_t localPort) const;
    // Only for the server the connection goes to, asking about its port.
    std::string FindUser(std::uint16_t localPort, std::uint32_t askingAddress, std::uint16_t remotePort) const;

    bool IsListening() const { return ListenSocket != nullptr; }
    std::size_t ConnectionCount() const { return Connections.size(); }

private:
    friend class IdentCon;

    struct Registration {
        std::string userName;
        std::uint16_t localPort;
        std::uint32_t remoteAddress;
        std::uint16_t remotePort;
    };

    void Listen();
    static void OnAccept(Socket* socket, SocketEvent event, std::intptr_t value, void* user);
    void Adopt(std::unique_ptr<TcpSocket> socket);
    void Remove(IdentCon& connection);
    void StopListening();

    IODispatcher& dispatcher_;
    const std::uint16_t port_;
    const int lifetimeMs_;
    std::unique_ptr<TcpSocket> ListenSocket;
    std::vector<Registration> Registrations;
    std::vector<std::unique_ptr<IdentCon>> Connections;
    Retired<IdentCon> closed_;
    Retired<Socket> retiredSockets_;
};
