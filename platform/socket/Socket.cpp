/*
 * Runs connect, send, receive and accept on one descriptor without blocking. A request records
 * itself in state_ and asks the dispatcher to watch; OnReadable or OnWritable then makes the
 * system call and ends in Report, which hands the outcome to the callback. While a connect is
 * under way, reads and writes wait until FinishConnect arms them. The bytes still to be written
 * are those of sendBuffer_ from sent_ on. Report comes last on its paths, so the callback may
 * start new requests.
 */
#include "platform/socket/Socket.h"

#include "platform/socket/IODispatcher.h"
#include "platform/socket/TcpSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A listening socket that runs out of descriptors or memory rests this long
// instead of spinning on the waiting connection.
constexpr int kAcceptPauseMs = 1000;

bool WouldBlock(int error)
{
    // EINTR is treated like a full or empty socket: the call is tried again at the next
    // notification.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Accept failures that concern one waiting connection, not the listener.
bool IsPassingAcceptError(int error)
{
    // Linux accept also passes on network errors already pending on the new connection, hence the
    // host and network codes.
    switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
        return true;
    default:
        return false;
    }
}

bool IsResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The result of a finished connect, from SO_ERROR.
int PendingError(int handle)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return ENOTCONN;
    return error;
}

}  // namespace

Socket::Socket(int family, int type, int protocol) : handle_(::socket(family, type | SOCK_CLOEXEC, protocol))
{
}

Socket::Socket(int handle) : handle_(handle)
{
    // SetNonBlocking trusts its state bit instead of asking the descriptor, so a descriptor taken
    // over is made blocking to agree with a bit this constructor does not set.
    if (IsValid()) {
        const int flags = fcntl(handle_, F_GETFL);
        if (flags >= 0)
            fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK);
    }
}

Socket::~Socket()
{
    // Notifiers are disabled before the descriptor is closed and can be reused.
    if (dispatcher_)
        dispatcher_->Detach(this);
    if (IsValid())
        ::close(handle_);
}

void Socket::SetDispatcher(IODispatcher* dispatcher)
{
    if (dispatcher == dispatcher_)
        return;
    if (dispatcher_)
        dispatcher_->Detach(this);
    dispatcher_ = dispatcher;
    if (dispatcher_)
        dispatcher_->Attach(this);
}

void Socket::SetCallback(SocketCallback callback, void* user)
{
    callback_ = callback;
    user_ = user;
}

bool Socket::SetNonBlocking(bool on)
{
    if (state_.IsSet(kSocketNonBlocking) == on)
        return true;
    const int flags = fcntl(handle_, F_GETFL);
    if (flags < 0 || fcntl(handle_, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0)
        return false;
    state_.SetTo(kSocketNonBlocking, on);
    return true;
}

bool Socket::Connect(const sockaddr* address, socklen_t length)
{
    // A dispatcher is required because the result is only ever reported from its event loop. True
    // means that the attempt was started, not that it succeeded.
    if (!dispatcher_ || !SetNonBlocking(true))
        return false;
    const int error = ::connect(handle_, address, length) == 0 ? 0 : errno;
    state_.Set(kSocketConnecting);
    // Even a connect that is done at once is reported from the event loop.
    if (error == 0 || error == EINPROGRESS || error == EINTR) {
        WatchBits(kWatchConnect);
    } else {
        // An immediate failure is deferred too, so the callback does not run inside Connect. The
        // bit is checked again because DropPending may have ended the attempt meanwhile.
        dispatcher_->Defer(this, 0, [this, error] {
            if (state_.IsSet(kSocketConnecting))
                FinishConnect(error);
        });
    }
    return true;
}

bool Socket::Send(const char* data, int length, int flags)
{
    if (state_.IsSet(kSocketSending)) {
        // Data joins the send in progress and shares its one AllSent: 100 bytes followed by 50
        // more give a single event after all 150.
        QueueAfterWaiting(data, length, flags);
        return true;
    }
    if (!SetNonBlocking(true))
        return false;
    sent_ = 0;
    sendFlags_ = flags;
    sendBuffer_.Set(data, length);
    state_.Set(kSocketSending);
    // While connecting the write is armed when the connect succeeds.
    if (!state_.IsSet(kSocketConnecting))
        WatchBits(kWatchWrite);
    return true;
}

bool Socket::SendNow(const char* data, int length, int flags)
{
    if (!SetNonBlocking(true))
        return false;
    // An earlier Send is still owed its AllSent, so the write is armed below even when every byte
    // has been taken. Without one, a complete SendNow ends with no event.
    const bool wasSending = state_.IsSet(kSocketSending);
    QueueAfterWaiting(data, length, flags);
    if (state_.IsSet(kSocketConnecting)) {
        state_.Set(kSocketSending);
        return sendBuffer_.Size() == 0;
    }
    // A failure here is left for the armed write to find and report.
    WriteWaiting();
    const bool allTaken = sent_ == sendBuffer_.Size();
    if (allTaken && !wasSending) {
        sendBuffer_.Clear();
        sent_ = 0;
    } else {
        // If 60 of 100 bytes were taken, OnWritable sends the other 40 later and reports AllSent.
        ArmWrite();
    }
    return allTaken;
}

bool Socket::Recv(char* buffer, int size, int flags)
{
    if (!SetNonBlocking(true))
        return false;
    // Only the pointer is kept, so the caller's buffer must stay alive until the receive has
    // ended.
    receiveBuffer_ = buffer;
    receiveSize_ = size;
    receiveFlags_ = flags;
    state_.Set(kSocketReceiving);
    // While connecting the read is armed when the connect succeeds: a failed
    // connect must come as ConnectDone, not as a failed receive.
    if (!state_.IsSet(kSocketConnecting))
        WatchBits(kWatchRead);
    return true;
}

bool Socket::Listen(int backlog)
{
    if (::listen(handle_, backlog) != 0)
        return false;
    state_.Set(kSocketListening);
    WatchBits(kWatchAccept);
    return true;
}

void Socket::Close()
{
    // Watches and deferred actions go before the descriptor is closed, because the system may give
    // its number to another socket at once.
    DropPending();
    if (dispatcher_)
        dispatcher_->Forget(this);
    if (IsValid())
        ::close(handle_);
    handle_ = -1;
    Report(SocketEvent::Closed, 0);
}

void Socket::OnReadable()
{
    if (state_.IsSet(kSocketListening)) {
        AcceptOne();
        return;
    }
    if (!state_.IsSet(kSocketReceiving))
        return;
    // Each Recv yields one result. The watch and the bit are cleared before reporting so that the
    // callback can call Recv again.
    UnwatchBits(kWatchRead);
    state_.Clear(kSocketReceiving);
    const ssize_t received = ::recv(handle_, receiveBuffer_, static_cast<std::size_t>(receiveSize_), receiveFlags_);
    if (received >= 0) {
        // A count of 0 is reported as well; on a stream, when room was offered, it means that the
        // peer has finished sending.
        Report(SocketEvent::Received, received);
        return;
    }
    const int error = errno;
    if (WouldBlock(error)) {
        state_.Set(kSocketReceiving);
        WatchBits(kWatchRead);
        return;
    }
    Fail(error);
}

void Socket::OnWritable()
{
    // Both bits are dropped first; whatever still has to be written arms itself again through
    // ArmWrite.
    UnwatchBits(kWatchWrite | kWatchConnect);
    state_.Clear(kSocketSending);
    if (state_.IsSet(kSocketConnecting)) {
        FinishConnect(PendingError(handle_));
        return;
    }
    if (sent_ < sendBuffer_.Size()) {
        if (const int error = WriteWaiting()) {
            Fail(error);
            return;
        }
        if (sent_ < sendBuffer_.Size()) {
            ArmWrite();
            return;
        }
    }
    // A send of zero bytes finishes silently.
    if (sendBuffer_.Size() == 0)
        return;
    sendBuffer_.Clear();
    sent_ = 0;
    Report(SocketEvent::AllSent, 0);
}

void Socket::AcceptOne()
{
    int error = 0;
    TcpSocket* accepted = Accept(error);
    if (accepted) {
        // The new socket travels to the callback as a pointer and is not freed here. With no
        // callback there is nobody to take it, so it is deleted.
        if (callback_)
            Report(SocketEvent::Accepted, reinterpret_cast<std::intptr_t>(accepted));
        else
            delete accepted;
        return;
    }
    if (IsPassingAcceptError(error))
        return;
    if (IsResourceShortage(error)) {
        UnwatchBits(kWatchAccept);
        // Closing or destroying the listener during the pause drops this action, so the captured
        // pointer is not used afterwards.
        dispatcher_->Defer(this, kAcceptPauseMs, [this] { WatchBits(kWatchAccept); });
        return;
    }
    Fail(error);
}

void Socket::FinishConnect(int error)
{
    // The sending bit is cleared as well and comes back only if bytes are waiting, so an empty
    // send queued during the connect leaves nothing armed.
    state_.Clear(kSocketConnecting | kSocketSending);
    if (error != 0) {
        // Queued data and a waiting receive are discarded, and ConnectDone with the error is the
        // only report.
        DropPending();
    } else {
        if (sent_ < sendBuffer_.Size())
            ArmWrite();
        if (state_.IsSet(kSocketReceiving))
            WatchBits(kWatchRead);
    }
    Report(SocketEvent::ConnectDone, error);
}

int Socket::WriteWaiting()
{
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a signal
    // that could end the process.
    const ssize_t written = ::send(handle_, sendBuffer_.Data() + sent_,
                                   static_cast<std::size_t>(sendBuffer_.Size() - sent_),
                                   sendFlags_ | MSG_NOSIGNAL);
    if (written >= 0) {
        sent_ += static_cast<int>(written);
        return 0;
    }
    const int error = errno;
    // 0 does not mean that everything went out; callers compare sent_ with the buffer size.
    return WouldBlock(error) ? 0 : error;
}

void Socket::QueueAfterWaiting(const char* data, int length, int flags)
{
    if (sent_ == sendBuffer_.Size()) {
        sendBuffer_.Clear();
        sent_ = 0;
        sendFlags_ = flags;
    } else {
        // Written bytes are removed before appending: 10 bytes with 4 sent, plus 3 new ones,
        // become 9 with sent_ at 0. The flags of the waiting bytes then apply to the new ones too.
        sendBuffer_.DropFront(sent_);
        sent_ = 0;
    }
    sendBuffer_.Append(data, length);
}

void Socket::ArmWrite()
{
    state_.Set(kSocketSending);
    WatchBits(kWatchWrite);
}

void Socket::DropPending()
{
    // The non-blocking bit stays, as it describes the descriptor and not a request.
    state_.Clear(kSocketConnecting | kSocketSending | kSocketReceiving);
    UnwatchBits(kWatchAll);
    sendBuffer_.Clear();
    sent_ = 0;
}

void Socket::Fail(int error)
{
    // Cleared before the report, so the callback finds no request pending.
    DropPending();
    Report(SocketEvent::Failed, error);
}

void Socket::Report(SocketEvent event, std::intptr_t value)
{
    if (callback_)
        callback_(this, event, value, user_);
}

void Socket::WatchBits(std::uint32_t mask)
{
    if (dispatcher_)
        dispatcher_->Watch(this, mask);
}

void Socket::UnwatchBits(std::uint32_t mask)
{
    if (dispatcher_)
        dispatcher_->Unwatch(this, mask);
}
