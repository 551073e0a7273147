// A loopback endpoint for the socket tests: owns one socket, records its
// events, optionally keeps a receive going and collects what arrives.
#pragma once

#include "platform/Address.h"
#include "platform/socket/IODispatcher.h"
#include "platform/socket/TcpSocket.h"
#include "tests/support/BoundedWait.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct RecordedEvent {
    SocketEvent event;
    std::intptr_t value;
    bool operator==(const RecordedEvent&) const = default;
};

inline void PrintTo(const RecordedEvent& e, std::ostream* out)
{
    *out << "{event " << static_cast<int>(e.event) << ", " << e.value << "}";
}

inline std::uint32_t Loopback()
{
    std::uint32_t address = 0;
    ParseAddress("127.0.0.1", address);
    return address;
}

class TestPeer {
public:
    explicit TestPeer(IODispatcher& dispatcher, std::unique_ptr<TcpSocket> socket = std::make_unique<TcpSocket>())
        : dispatcher_(dispatcher), socket_(std::move(socket))
    {
        socket_->SetDispatcher(&dispatcher_);
        socket_->SetCallback(&TestPeer::OnEvent, this);
    }

    TcpSocket* Socket() const { return socket_.get(); }

    bool Listen()
    {
        return socket_->Bind(0) && socket_->Listen(8);
    }
    bool ConnectTo(std::uint16_t port, std::uint32_t address = Loopback()) { return socket_->Connect(address, port); }

    // Receives now and again after every chunk.
    bool StartReceiving()
    {
        receiving_ = true;
        return socket_->Recv(chunk_.data(), static_cast<int>(chunk_.size()));
    }
    bool Send(const std::string& bytes) { return socket_->Send(bytes.data(), static_cast<int>(bytes.size())); }
    bool SendNow(const std::string& bytes) { return socket_->SendNow(bytes.data(), static_cast<int>(bytes.size())); }
    void DeleteSocket() { socket_.reset(); }

    bool Has(SocketEvent event) const
    {
        for (const RecordedEvent& e : events)
            if (e.event == event)
                return true;
        return false;
    }
    int Count(SocketEvent event) const
    {
        int count = 0;
        for (const RecordedEvent& e : events)
            count += e.event == event;
        return count;
    }

    std::vector<RecordedEvent> events;
    std::string received;
    std::vector<std::unique_ptr<TestPeer>> accepted;
    // Accepted peers start receiving at once unless this is cleared.
    bool acceptedReceive = true;
    // Starts receiving once connected.
    bool receiveWhenConnected = false;
    // The callback deletes the socket on this event.
    std::optional<SocketEvent> deleteOn;

private:
    static void OnEvent(::Socket*, SocketEvent event, std::intptr_t value, void* user)
    {
        auto* self = static_cast<TestPeer*>(user);
        self->events.push_back({event, event == SocketEvent::Accepted ? 0 : value});
        if (event == SocketEvent::Accepted) {
            auto peer = std::make_unique<TestPeer>(self->dispatcher_,
                                                   std::unique_ptr<TcpSocket>(reinterpret_cast<TcpSocket*>(value)));
            if (self->acceptedReceive)
                peer->StartReceiving();
            self->accepted.push_back(std::move(peer));
        }
        if (event == SocketEvent::Received && value > 0)
            self->received.append(self->chunk_.data(), static_cast<std::size_t>(value));
        if (self->deleteOn == event) {
            self->socket_.reset();
            return;
        }
        if (event == SocketEvent::Received && value > 0 && self->receiving_)
            self->socket_->Recv(self->chunk_.data(), static_cast<int>(self->chunk_.size()));
        if (event == SocketEvent::ConnectDone && value == 0 && self->receiveWhenConnected)
            self->StartReceiving();
    }

    IODispatcher& dispatcher_;
    bool receiving_ = false;
    // Before the socket: a pending receive fills it.
    std::array<char, 65536> chunk_{};
    std::unique_ptr<TcpSocket> socket_;
};

// A listener, one client connected to it and the accepted side, all on one dispatcher.
struct ConnectedPair {
    explicit ConnectedPair(IODispatcher& dispatcher, bool serverReceives = true)
        : listener(dispatcher), client(dispatcher)
    {
        listener.acceptedReceive = serverReceives;
    }
    // True when the client is connected and the server side accepted.
    bool Open()
    {
        return listener.Listen() && client.ConnectTo(listener.Socket()->LocalPort())
            && WaitUntil([&] { return client.Has(SocketEvent::ConnectDone) && !listener.accepted.empty(); });
    }
    TestPeer& Server() { return *listener.accepted.front(); }

    TestPeer listener;
    TestPeer client;
};

// A port on which nothing listens.
inline std::uint16_t ClosedPort()
{
    TcpSocket probe;
    probe.Bind(0);
    return probe.LocalPort();
}

// Connect targets that fail: refused later by the loopback peer, or at once
// inside connect (TCP never connects to a multicast address).
struct FailingTarget {
    const char* name;
    std::uint32_t address;
    std::uint16_t port;
    int error;
};

inline std::vector<FailingTarget> FailingTargets()
{
    std::uint32_t multicast = 0;
    ParseAddress("224.0.0.1", multicast);
    return {{"closed loopback port", Loopback(), ClosedPort(), ECONNREFUSED},
            {"multicast address", multicast, 6667, ENETUNREACH}};
}
