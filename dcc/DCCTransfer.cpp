/*
 * Moves one file over a TCP connection, driven by the events that OnSocketEvent sorts out. A send
 * listens in Offer, takes its peer in OnAccept, then runs on SendNextBlock and OnAcks. A receive
 * starts in Connect, or in SetResuming and later ConnectStored, opens its file in OpenForWrite and
 * stores bytes in OnData. Both end in Finish or Fail, which give the socket away and free data_,
 * so a method that called either must return without touching them. Done, handed_ and Resume are
 * positions from the start of the file, also after a resume.
 */
#include "dcc/DCCTransfer.h"

#include "dcc/DCCMgr.h"
#include "dcc/TransferTexts.h"
#include "irc/IrcEvent.h"
#include "platform/socket/TcpSocket.h"
#include "session/ConnectionContext.h"
#include "session/DccListenPort.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/seams/ScriptEvents.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

constexpr int kListenBacklog = 5;
// Acknowledgements are read this many bytes at a time.
constexpr int kAckReadSize = 4096;
// Acknowledgements are 4 bytes wide, so their values start again from 0 every 4294967296 bytes.
constexpr std::uint64_t kAckModulus = std::uint64_t{1} << 32;

// Shared by all transfers without a lock: socket callbacks must come from one thread, and one
// transfer's callback inside another's counts as nesting.
int depth = 0;
int peakDepth = 0;

// Counts down in the destructor, so each early return of OnSocketEvent is covered.
struct DepthCount {
    DepthCount() { peakDepth = std::max(peakDepth, ++depth); }
    ~DepthCount() { --depth; }
};

}  // namespace

int TDCCTransfer::PeakCallbackDepth()
{
    return peakDepth;
}

void TDCCTransfer::ResetCallbackDepth()
{
    peakDepth = 0;
}

TDCCTransfer::TDCCTransfer(TDCCMgr& manager, std::string server, std::string nick, std::string path)
    : manager_(manager), Nick(std::move(nick)), Path(std::move(path)), Server(std::move(server))
{
    Reset();
}

TDCCTransfer::~TDCCTransfer()
{
    DropSocket(false);
    file_.Close();
}

// Clears Resume too, so a resume position has to be set after this runs. Size is what the disk
// holds at the path now, 0 when that is unknown; a receive replaces it with the offered size.
void TDCCTransfer::Reset()
{
    End.reset();
    Done = 0;
    Resume = 0;
    State = DCC_WAITING;
    Size = Path.empty() ? 0 : manager_.FileSizeOf(Path).value_or(0);
}

void TDCCTransfer::CreateSocket()
{
    socket_ = std::make_unique<TcpSocket>();
    socket_->SetDispatcher(manager_.Dispatcher());
    socket_->SetCallback(&TDCCTransfer::SocketCallback, this);
}

// Often runs inside a callback of this very socket, so the socket goes to the manager instead of
// being deleted here. The swap gives the memory back, which clear() would not; pointers into data_
// are invalid afterwards.
void TDCCTransfer::DropSocket(bool drain)
{
    manager_.Retire(std::move(socket_), drain);
    // A finished transfer keeps no buffer.
    std::vector<char>().swap(data_);
}

void TDCCTransfer::SetConnection(ConnectionContext& connection)
{
    connection_ = &connection;
}

bool TDCCTransfer::BelongsTo(const ConnectionContext& connection) const
{
    return connection_.data() == &connection;
}

bool TDCCTransfer::HasRow() const
{
    return manager_.GetView() != nullptr;
}

void TDCCTransfer::SetState(DCCTransferState state)
{
    // The first end time stays: FlushThenFinish sets it before the disk is done, and the final
    // state must not move it.
    if (IsFinalState(state) && !End)
        End = manager_.Now();
    State = state;
}

void TDCCTransfer::UpdateRow()
{
    manager_.RowChanged(*this, true);
}

void TDCCTransfer::Progressed()
{
    manager_.RowChanged(*this, false);
}

// The result tells about the listener, not the offer: a path in use or one that is not a regular
// file fails the transfer and still returns true.
bool TDCCTransfer::Offer()
{
    ConnectionContext* connection = manager_.FindServer(Server);
    if (!connection) {
        SetState(DCC_ERROR);
        UpdateRow();
        return false;
    }
    Sending = true;
    waitingSince_ = 0;
    file_.Close();
    if (manager_.HoldsPath(Path, true)) {
        Fail("\"" + Path + "\" is in use by another transfer");
        return true;
    }
    const std::string_view unusable = "file is either empty or not accessible or a socket couldn't be created";
    // No socket for a FIFO, a device or a folder.
    if (file_.OpenToRead(Path) == TransferFile::Opened::NotRegular) {
        Fail(unusable);
        return true;
    }
    if (!socket_)
        CreateSocket();
    const bool ok = socket_->IsValid() && BindDccListenPort(*socket_, Preferences) && socket_->Listen(kListenBacklog);
    // Read back from the socket, so that the offer names the port really bound.
    Port = socket_->LocalPort();
    // A Resend of a file that grew or shrank announces its size now.
    Size = manager_.FileSizeOf(Path).value_or(0);
    if (Size == 0 || !ok || !file_.IsOpen()) {
        Fail(unusable);
        return ok;
    }
    // An address that cannot be read comes out as 0 or as 255.255.255.255.
    const std::string address = connection->LocalAddressText();
    if (address == "0" || address == "4294967295") {
        Fail("cannot read the local address");
        return ok;
    }
    // Without a slash, rfind gives npos and npos + 1 is 0, so the whole path is the name. Spaces
    // separate the fields of the offer line, so "my file.txt" is announced as "my_file.txt".
    std::string name = Path.substr(Path.rfind('/') + 1);
    std::replace(name.begin(), name.end(), ' ', '_');
    connection->Sink().PrintToCurrent({}, "Offering \"" + name + "\" to " + Nick, EvDCC);
    // The literal is split after \x01 because D and C are hex digits and would be read as part of
    // the escape.
    if (!connection->Queue().QueueLine("PRIVMSG " + Nick + " :\x01" "DCC SEND " + name + " " + address + " "
                               + std::to_string(Port) + " " + std::to_string(Size) + "\x01")) {
        Fail("the send queue is full");
        return ok;
    }
    // Puts the state back to DCC_WAITING, without which OnSocketEvent turns the peer away, and
    // drops the progress of an earlier run.
    Reset();
    waitingSince_ = manager_.Now();
    manager_.OfferWaiting();
    UpdateRow();
    return ok;
}

// Leaves Resume and Done alone, so ConnectStored goes on from the position that SetResuming
// stored. A size of 0 finishes at once, without waiting for the peer.
bool TDCCTransfer::Connect(std::uint32_t address, std::uint16_t port, std::uint64_t size)
{
    Address = address;
    Port = port;
    waitingSince_ = 0;
    if (!socket_)
        CreateSocket();
    const bool ok = socket_->IsValid() && socket_->Connect(address, port);
    Size = size;
    if (!ok) {
        Fail("cannot create a socket");
    } else if (Size != 0) {
        SetState(DCC_CONNECTING);
        UpdateRow();
    } else {
        Finish(false);
    }
    return ok;
}

// Only stores the peer's end and creates the socket; the connection is made when ConnectStored is
// called. Done starts at the position, so 600 of 1000 bytes show as present before any data comes.
void TDCCTransfer::SetResuming(std::uint32_t address, std::uint16_t port, std::uint64_t size, std::uint64_t position)
{
    Address = address;
    Port = port;
    Size = size;
    Resume = position;
    Done = position;
    if (!socket_)
        CreateSocket();
    SetState(DCC_RESUMING);
    waitingSince_ = manager_.Now();
    manager_.OfferWaiting();
    UpdateRow();
}

void TDCCTransfer::ConnectStored()
{
    Connect(Address, Port, Size);
}

std::string TDCCTransfer::Describe() const
{
    return TransferDescription(Sending, Path, Nick);
}

// The argument is a cutoff: with 1000, a wait that began at 1000 fails and one that began at 1001
// goes on.
void TDCCTransfer::ExpireOffer(std::time_t waitingSince)
{
    if (waitingSince_ == 0 || waitingSince_ > waitingSince)
        return;
    if (Sending && State == DCC_WAITING)
        Fail("the offer timed out: no one connected within 5 minutes");
    else if (!Sending && State == DCC_RESUMING)
        Fail("the resume request timed out: no answer within 5 minutes");
}

// State, Reason and the row are settled before the script event fires, so a handler sees the
// failed transfer as it will stay. Without a connection for the server the printed line is left
// out, but the rest still happens.
void TDCCTransfer::Fail(std::string_view reason)
{
    flushing_.reset();
    DropSocket(false);
    SetState(DCC_ERROR);
    waitingSince_ = 0;
    file_.Close();
    Reason = reason;
    if (ConnectionContext* connection = manager_.FindServer(Server))
        connection->Sink().PrintToCurrent({}, Describe() + " failed: " + std::string(reason), EvError);
    UpdateRow();
    Preferences.GetSounds().Play(SoundDCCFail);
    FireScriptEvent(Sending ? SE_SENDFAIL : SE_GETFAIL, *this);
}

// A complete receive passes here twice: the first call finds the file open and hands over to
// FlushThenFinish, whose watcher calls again once the data is on the disk. A call on a transfer
// that is done changes nothing.
void TDCCTransfer::Finish(bool aborted)
{
    if (State == DCC_DONE)
        return;
    if (!aborted && !Sending && file_.IsOpen()) {
        FlushThenFinish();
        return;
    }
    // An abort during the flush drops the watcher, so the flush's result can no longer finish or
    // fail the transfer.
    flushing_.reset();
    // Late write errors (a full quota, a network file system) show here.
    if (!file_.Close() && !aborted) {
        Fail("cannot write to the file \"" + Path + "\"!");
        return;
    }
    DropSocket(!aborted);
    SetState(DCC_DONE);
    waitingSince_ = 0;
    if (ConnectionContext* connection = manager_.FindServer(Server)) {
        if (!Sending && file_.Touched())
            WriteReceivedFileProperties(Path, Nick, Server);
        if (aborted) {
            connection->Sink().PrintToCurrent({}, Describe() + " aborted.", EvDCC);
        } else {
            connection->Sink().PrintToCurrent({}, Describe() + " complete (" + SpeedText() + ")", EvDCC);
            Preferences.GetSounds().Play(Sending ? SoundDCCSendComplete : SoundDCCRecvComplete);
            FireScriptEvent(Sending ? SE_FILESENT : SE_FILERCVD, *this);
        }
    }
    UpdateRow();
}

void TDCCTransfer::FlushThenFinish()
{
    // The peer has everything: its side closes now, the row waits for the disk.
    DropSocket(true);
    // The speed is measured up to here; the time spent on the disk does not lower it.
    End = manager_.Now();
    flushing_ = std::make_unique<QFutureWatcher<bool>>();
    QObject::connect(flushing_.get(), &QFutureWatcherBase::finished, [this] {
        // The watcher is emitting its own signal here. Finish and Fail reset flushing_, which
        // would delete it in the middle of that, so it is released first and deleted from the
        // event loop.
        QFutureWatcher<bool>* watcher = flushing_.release();
        const bool flushed = watcher->result();
        watcher->deleteLater();
        if (flushed)
            Finish(false);
        else
            Fail("cannot write to the file \"" + Path + "\"!");
    });
    // Set after the connect, so that a future that is already finished still reaches the lambda.
    flushing_->setFuture(file_.CloseSynced());
    Progressed();
}

std::string_view TDCCTransfer::StatusTextOf(DCCTransferState state)
{
    return TransferStatusText(state);
}

std::string TDCCTransfer::StatusText() const
{
    return std::string(StatusTextOf(State));
}

std::string TDCCTransfer::SizeText() const
{
    return TransferSizeText(Size);
}

std::string TDCCTransfer::ProgressText() const
{
    return TransferProgressText(Done, Size);
}

// Counts this run's bytes only: Done 900 with Resume 600 gives 300. The min keeps the unsigned
// difference at 0 while a waiting send has a Resume beyond its Done.
std::string TDCCTransfer::SpeedText() const
{
    return TransferSpeedText(Done - std::min(Resume, Done), End.value_or(manager_.Now()) - Start);
}

void TDCCTransfer::SocketCallback(Socket* socket, SocketEvent event, std::intptr_t value, void* user)
{
    static_cast<TDCCTransfer*>(user)->OnSocketEvent(socket, event, value);
}

void TDCCTransfer::OnSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value)
{
    const DepthCount counted;
    // Handled before the check for stale sockets: value is a socket owned by this call, which must
    // be kept or retired whichever listener it came from. After the first peer the state is no
    // longer DCC_WAITING, so a second one is retired.
    if (event == SocketEvent::Accepted) {
        std::unique_ptr<TcpSocket> accepted(reinterpret_cast<TcpSocket*>(value));
        if (socket == socket_.get() && State == DCC_WAITING && Sending)
            OnAccept(accepted.release());
        else
            manager_.Retire(std::move(accepted));
        return;
    }
    // A socket already dropped may still report; its events must not touch the transfer.
    if (socket != socket_.get())
        return;
    switch (event) {
    case SocketEvent::Failed:
        Fail("socket error!");
        break;
    case SocketEvent::Received:
        if (value == 0)
            OnPeerClosed();
        else if (Sending)
            OnAcks(static_cast<int>(value));
        else
            OnData(static_cast<int>(value));
        break;
    // On a receive this means that an acknowledgement which did not go out at once has now left;
    // if it was the last one, the receive is finished.
    case SocketEvent::AllSent:
        if (Sending)
            SendNextBlock();
        else if (Done >= Size)
            Finish(false);
        break;
    case SocketEvent::ConnectDone:
        if (value != 0)
            Fail("cannot connect!");
        else
            OpenForWrite();
        break;
    default:
        break;
    }
}

// The data socket takes the listener's place, so no more peers are accepted. DropSocket also frees
// data_, which is why the buffer is sized only afterwards.
void TDCCTransfer::OnAccept(TcpSocket* accepted)
{
    DropSocket(false);
    socket_.reset(accepted);
    if (!socket_->IsValid()) {
        Fail("failed to accept an incoming connection");
        return;
    }
    socket_->SetDispatcher(manager_.Dispatcher());
    socket_->SetCallback(&TDCCTransfer::SocketCallback, this);
    SetState(DCC_SENDING);
    waitingSince_ = 0;
    Done = Resume;
    handed_ = Resume;
    ackKept_ = 0;
    if (!file_.Seek(Resume)) {
        Fail("cannot read the file \"" + Path + "\"!");
        return;
    }
    // The first kBlockSize bytes hold the outgoing block and the 4096 after them the incoming
    // acknowledgements, so sending and reading never share bytes.
    data_.resize(kBlockSize + kAckReadSize);
    Start = manager_.Now();
    End.reset();
    SendNextBlock();
    // A failed read of the first block has already dropped the socket and the buffer.
    if (!socket_)
        return;
    socket_->Recv(data_.data() + kBlockSize, kAckReadSize);
    UpdateRow();
}

// Sends nothing once handed_ has reached Size; the end then comes from OnAcks or OnPeerClosed. A
// file of 300000 bytes goes out as 131072, 131072 and 37856, the last through Send.
void TDCCTransfer::SendNextBlock()
{
    // Blocks the socket takes at once are followed by the next one at once,
    // a few at a time; the last of a burst reports from the event loop.
    for (int block = 0; block < kSendBurst && handed_ < Size; ++block) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, Size - handed_));
        const ssize_t got = file_.Read(data_.data(), wanted);
        // A file that shrank under a send would leave both sides waiting.
        if (got <= 0) {
            Fail("cannot read the file \"" + Path + "\"!");
            return;
        }
        // Counted before the socket takes the block, because BytesTaken subtracts whatever the
        // socket still holds.
        handed_ += static_cast<std::uint64_t>(got);
        if (block == kSendBurst - 1 || handed_ >= Size) {
            socket_->Send(data_.data(), static_cast<int>(got));
            return;
        }
        if (!socket_->SendNow(data_.data(), static_cast<int>(got)))
            return;  // the rest goes out from the event loop, then AllSent
    }
}

// With 1000000 bytes handed over, 200000 still in the socket object and 300000 in the kernel's
// queue, the peer's stack has 500000.
std::optional<std::uint64_t> TDCCTransfer::BytesTaken() const
{
    int queued = 0;
    if (::ioctl(socket_->Handle(), SIOCOUTQ, &queued) != 0)
        return std::nullopt;
    return handed_ - static_cast<std::uint64_t>(socket_->Unsent()) - static_cast<std::uint64_t>(queued);
}

// A read may end inside an acknowledgement: 2 bytes kept plus 7 new ones make two whole values and
// leave 1 byte, which moves to the front for the next read to complete.
void TDCCTransfer::OnAcks(int count)
{
    char* acks = data_.data() + kBlockSize;
    const int total = ackKept_ + count;
    const int complete = total / 4;
    if (complete > 0) {
        // The peer's stack has acknowledged what its reader acknowledges.
        const std::optional<std::uint64_t> taken = BytesTaken();
        if (!taken) {
            Fail("socket error!");
            return;
        }
        for (int i = 0; i < complete; ++i) {
            std::uint32_t wire = 0;
            std::memcpy(&wire, acks + i * 4, 4);
            // The acknowledgement is the low 32 bits of the position: the
            // latest position with those bits that the peer can have read.
            std::uint64_t position = (*taken & ~(kAckModulus - 1)) | ntohl(wire);
            // With 4294967396 bytes taken, a wire value of 50 means 4294967346. A value of 200
            // would give 4294967496, which is too far, so it means 200. Below 4 GiB there is no
            // earlier round to fall back to.
            if (position > *taken) {
                if (position < kAckModulus) {
                    Fail("the peer acknowledged bytes that were not sent");
                    return;
                }
                position -= kAckModulus;
            }
            // A late or repeated lower value does not move the progress back.
            Done = std::max(Done, position);
        }
    }
    ackKept_ = total % 4;
    std::memmove(acks, acks + complete * 4, static_cast<std::size_t>(ackKept_));
    if (Done >= Size) {
        Finish(false);
        return;
    }
    socket_->Recv(acks + ackKept_, kAckReadSize - ackKept_);
    Progressed();
}

// The first round stores the bytes the event delivered; with kBurst at 2, at most one direct recv
// follows.
void TDCCTransfer::OnData(int count)
{
    // What is already waiting is read too, in a read or two more, with one
    // acknowledgement for all of them: acknowledgements are cumulative.
    int reads = 0;
    bool closed = false;
    int error = 0;
    for (ssize_t got = count;;) {
        Done += static_cast<std::uint64_t>(got);
        if (!file_.Write(data_.data(), static_cast<std::size_t>(got))) {
            Fail("cannot write to the file \"" + Path + "\"!");
            return;
        }
        if (Done >= Size || ++reads == kBurst)
            break;
        // Done is below Size here, so the difference cannot wrap and the length is never 0; a
        // result of 0 therefore means that the peer closed.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReceiveSize, Size - Done));
        got = ::recv(socket_->Handle(), data_.data(), wanted, MSG_DONTWAIT);
        if (got > 0)
            continue;
        // A close or an error is only remembered, so that the bytes already stored are
        // acknowledged before it is acted on.
        if (got == 0)
            closed = true;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            error = errno;
        break;
    }
    file_.WriteBack(Done);
    // Only the low 32 bits travel: at 4294967396 bytes the value sent is 100.
    const std::uint32_t ack = htonl(static_cast<std::uint32_t>(Done & (kAckModulus - 1)));
    const bool taken = socket_->SendNow(reinterpret_cast<const char*>(&ack), 4);
    if (error) {
        Fail("socket error!");
    } else if (closed) {
        OnPeerClosed();
    } else if (Done >= Size) {
        // Finished once the acknowledgement is out.
        if (taken)
            Finish(false);
    } else {
        ArmDataRecv();
        Progressed();
    }
}

bool TDCCTransfer::ArmDataRecv()
{
    // Never more than the offered size: what follows it is not the file's.
    const auto wanted = static_cast<int>(std::min<std::uint64_t>(kReceiveSize, Size - Done));
    return socket_->Recv(data_.data(), wanted);
}

// False when the system does not tell, so a close then counts as a failure. Reading SO_ERROR also
// clears it, so the answer is good for one call.
bool TDCCTransfer::PeerGotAll() const
{
    const std::optional<std::uint64_t> taken = BytesTaken();
    int error = 0;
    socklen_t length = sizeof error;
    // A peer that closed unread resets the connection.
    return taken && *taken >= Size && ::getsockopt(socket_->Handle(), SOL_SOCKET, SO_ERROR, &error, &length) == 0
           && error == 0;
}

void TDCCTransfer::OnPeerClosed()
{
    // A peer that sends no acknowledgements has the file once its stack
    // acknowledged every byte.
    const bool complete = Sending ? Done >= Size || PeerGotAll() : Done >= Size;
    if (complete)
        Finish(false);
    else
        Fail("the connection was closed before the end of the file");
}

// Runs only once the connection stands, so a failed connect never opens the file.
void TDCCTransfer::OpenForWrite()
{
    switch (file_.OpenToWrite(Path, Resume)) {
    case TransferFile::Opened::NotRegular:
        Fail("\"" + Path + "\" is not a regular file");
        return;
    case TransferFile::Opened::Failed:
        Fail("cannot write to the file \"" + Path + "\"!");
        return;
    case TransferFile::Opened::Yes:
        break;
    }
    SetState(DCC_RECEIVING);
    // Must come before ArmDataRecv, which gives the socket a pointer into this buffer.
    data_.resize(kReceiveSize);
    ArmDataRecv();
    Start = manager_.Now();
    End.reset();
    UpdateRow();
}
