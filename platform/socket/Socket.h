// A non-blocking socket driven by the IODispatcher. Everything that happens
// to it reaches its owner through one callback, always from the event loop:
// never from inside Connect, Recv, Send or SendNow. The callback may delete
// the reporting socket; the socket touches nothing of itself after calling it.
#pragma once

#include "platform/FlagSet.h"
#include "platform/socket/Buffer.h"
#include "platform/socket/SocketEvent.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/socket.h>

class IODispatcher;
class Socket;
class TcpSocket;

using SocketCallback = void (*)(Socket* socket, SocketEvent event, std::intptr_t value, void* user);

// State bits.
inline constexpr std::uint32_t kSocketListening = 1;
inline constexpr std::uint32_t kSocketConnecting = 2;
inline constexpr std::uint32_t kSocketSending = 4;
inline constexpr std::uint32_t kSocketReceiving = 8;
inline constexpr std::uint32_t kSocketNonBlocking = 32;

class Socket {
public:
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Binds the socket to a dispatcher (or to none); every creator calls both
    // setters at once.
    void SetDispatcher(IODispatcher* dispatcher);
    void SetCallback(SocketCallback callback, void* user);

    int Handle() const { return handle_; }
    // Bytes handed to Send or SendNow and not yet written.
    int Unsent() const { return sendBuffer_.Size() - sent_; }
    bool IsValid() const { return handle_ >= 0; }
    FlagSet State() const { return state_; }

    // True when no change was needed or the change succeeded.
    bool SetNonBlocking(bool on);

    // Starts a connect; the result comes as ConnectDone, also when the
    // attempt fails at once. False only when it cannot start (no dispatcher,
    // no handle, the mode change failed).
    bool Connect(const sockaddr* address, socklen_t length);
    // Queues a copy of the bytes; written from the event loop, AllSent when
    // all are out. Bytes given while a connect is pending go out once it
    // succeeds.
    bool Send(const char* data, int length, int flags = 0);
    // Appends after any bytes still waiting, makes one non-blocking write
    // attempt and leaves the rest to the event loop. True when every byte
    // (waiting ones included) was taken. Raises no event itself.
    bool SendNow(const char* data, int length, int flags = 0);
    // Asks for one receive into memory the caller keeps alive until the
    // Received or Failed event (or the socket's deletion). Asked for while
    // connecting, it starts once the connect succeeds.
    bool Recv(char* buffer, int size, int flags = 0);
    bool Listen(int backlog);
    // Drops pending work, closes the handle and reports Closed.
    void Close();

    // Accepts one waiting connection; null with the errno value on failure.
    virtual TcpSocket* Accept(int& error) = 0;
    // Dotted texts; "ERROR" when there is no such address.
    virtual std::string PeerAddress() const = 0;
    virtual std::string LocalAddress() const = 0;
    // False for a text that does not convert.
    virtual bool SetAddress(std::string_view dotted) = 0;

protected:
    Socket(int family, int type, int protocol);
    // Adopts a handle (an accepted connection) and puts it in blocking mode.
    explicit Socket(int handle);

private:
    friend class IODispatcher;

    void OnReadable();
    void OnWritable();
    void AcceptOne();
    void FinishConnect(int error);
    // 0, or the errno value of a write that cannot be retried.
    int WriteWaiting();
    void QueueAfterWaiting(const char* data, int length, int flags);
    void ArmWrite();
    void DropPending();
    void Fail(int error);
    void Report(SocketEvent event, std::intptr_t value);
    void WatchBits(std::uint32_t mask);
    void UnwatchBits(std::uint32_t mask);

    int handle_ = -1;
    IODispatcher* dispatcher_ = nullptr;
    FlagSet state_;
    SocketCallback callback_ = nullptr;
    void* user_ = nullptr;
    char* receiveBuffer_ = nullptr;
    int receiveSize_ = 0;
    int receiveFlags_ = 0;
    Buffer sendBuffer_;
    int sent_ = 0;
    int sendFlags_ = 0;
};
