#include "dcc/DCCTransfer.h"

#include "dcc/DCCMgr.h"
#include "file-properties/Attrix.h"
#include "irc/IrcEvent.h"
#include "platform/DisplayText.h"
#include "session/DccListenPort.h"
#include "session/seams/ScriptEvents.h"
#include "session/ConnectionContext.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "platform/socket/TcpSocket.h"
#include "settings/Prefs.h"
#include "settings/VersionInfo.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kListenBacklog = 5;
// Acknowledgements are read this many bytes at a time.
constexpr int kAckReadSize = 4096;
constexpr std::uint64_t kAckModulus = std::uint64_t{1} << 32;
// A receive starts the write-back of every this many bytes, so that the
// flush before "complete" finds little left to do.
constexpr std::uint64_t kWriteBackBytes = std::uint64_t{8} << 20;

constexpr std::array<std::string_view, 8> kStatusTexts = {
    "waiting", "resuming", "connecting", "sending", "receiving", "done", "aborted", "error",
};

int depth = 0;
int peakDepth = 0;

struct DepthCount {
    DepthCount() { peakDepth = std::max(peakDepth, ++depth); }
    ~DepthCount() { --depth; }
};

// Writes everything or fails.
bool WriteAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Opens without blocking on a FIFO or a device; a handle only for a regular
// file. notRegular tells a file of another kind from one that cannot be opened.
int OpenRegular(const std::string& path, int flags, bool& notRegular, bool* created = nullptr)
{
    notRegular = false;
    int fd = -1;
    if (created) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0644);
        *created = fd >= 0;
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENXIO: a FIFO without a reader.
        notRegular = errno == ENXIO;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        notRegular = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

QLocale PlainNumbers()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

bool IsFinalState(DCCTransferState state)
{
    return state == DCC_DONE || state == DCC_ABORTED || state == DCC_ERROR;
}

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
    CloseFile();
}

void TDCCTransfer::Reset()
{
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

void TDCCTransfer::DropSocket(bool drain)
{
    manager_.Retire(std::move(socket_), drain);
}

bool TDCCTransfer::CloseFile(bool sync)
{
    if (file_ < 0)
        return true;
    const bool synced = !sync || ::fdatasync(file_) == 0;
    const bool closed = ::close(file_) == 0;
    file_ = -1;
    return synced && closed;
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

bool TDCCTransfer::Offer()
{
    ConnectionContext* connection = manager_.FindServer(Server);
    if (!connection) {
        SetState(DCC_ERROR);
        UpdateRow();
        return false;
    }
    Sending = true;
    listening_ = 0;
    CloseFile();
    if (manager_.HoldsPath(Path, true)) {
        Fail("\"" + Path + "\" is in use by another transfer");
        return true;
    }
    bool notRegular = false;
    const std::string_view unusable = "file is either empty or not accessible or a socket couldn't be created";
    file_ = OpenRegular(Path, O_RDONLY, notRegular);
    // No socket for a FIFO, a device or a folder.
    if (notRegular) {
        Fail(unusable);
        return true;
    }
    if (file_ >= 0)
        posix_fadvise(file_, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!socket_)
        CreateSocket();
    const bool ok = socket_->IsValid() && BindDccListenPort(*socket_, Preferences) && socket_->Listen(kListenBacklog);
    Port = socket_->LocalPort();
    // A Resend of a file that grew or shrank announces its size now.
    Size = manager_.FileSizeOf(Path).value_or(0);
    if (Size == 0 || !ok || file_ < 0) {
        Fail(unusable);
        return ok;
    }
    // An address that cannot be read comes out as 0 or as 255.255.255.255.
    const std::string address = connection->LocalAddressText();
    if (address == "0" || address == "4294967295") {
        Fail("cannot read the local address");
        return ok;
    }
    std::string name = Path.substr(Path.rfind('/') + 1);
    std::replace(name.begin(), name.end(), ' ', '_');
    connection->Sink().PrintToCurrent({}, "Offering \"" + name + "\" to " + Nick, EvDCC);
    if (!connection->Queue().QueueLine("PRIVMSG " + Nick + " :\x01" "DCC SEND " + name + " " + address + " "
                               + std::to_string(Port) + " " + std::to_string(Size) + "\x01")) {
        Fail("the send queue is full");
        return ok;
    }
    Reset();
    listening_ = manager_.Now();
    manager_.ListenerOpened();
    UpdateRow();
    return ok;
}

bool TDCCTransfer::Connect(std::uint32_t address, std::uint16_t port, std::uint64_t size)
{
    Address = address;
    Port = port;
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
    UpdateRow();
}

void TDCCTransfer::ConnectStored()
{
    Connect(Address, Port, Size);
}

std::string TDCCTransfer::Describe() const
{
    return std::string("DCC ") + (Sending ? "send" : "receive") + " of \"" + Path + "\" " + (Sending ? "to" : "from")
           + " " + Nick;
}

void TDCCTransfer::ExpireOffer(std::time_t listeningSince)
{
    if (Sending && State == DCC_WAITING && listening_ != 0 && listening_ <= listeningSince)
        Fail("the offer timed out: no one connected within 5 minutes");
}

void TDCCTransfer::Fail(std::string_view reason)
{
    DropSocket(false);
    SetState(DCC_ERROR);
    listening_ = 0;
    CloseFile();
    Reason = reason;
    if (ConnectionContext* connection = manager_.FindServer(Server))
        connection->Sink().PrintToCurrent({}, Describe() + " failed: " + std::string(reason), EvError);
    UpdateRow();
    Preferences.GetSounds().Play(SoundDCCFail);
    FireScriptEvent(Sending ? SE_SENDFAIL : SE_GETFAIL, *this);
}

void TDCCTransfer::Finish(bool aborted)
{
    if (State == DCC_DONE)
        return;
    // Late write errors (a full quota, a network file system) show here.
    if (!CloseFile(!aborted && !Sending) && !aborted) {
        Fail("cannot write to the file \"" + Path + "\"!");
        return;
    }
    DropSocket(!aborted);
    SetState(DCC_DONE);
    listening_ = 0;
    if (ConnectionContext* connection = manager_.FindServer(Server)) {
        if (!Sending && wrote_)
            WriteFileProperties();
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

void TDCCTransfer::WriteFileProperties()
{
    const QByteArray comment = DecodeForDisplay("Received from " + Nick + " on " + Server).toUtf8();
    const std::string product = TheVersionInfo().GetProductName();
    AX_WriteProperties(Path.c_str(), product.c_str(), comment.constData());
}

std::string_view TDCCTransfer::StatusTextOf(DCCTransferState state)
{
    return state < kStatusTexts.size() ? kStatusTexts[state] : std::string_view();
}

std::string TDCCTransfer::StatusText() const
{
    return std::string(StatusTextOf(State));
}

std::string TDCCTransfer::SizeText() const
{
    return QLocale().toString(static_cast<qulonglong>(Size)).toStdString();
}

std::string TDCCTransfer::ProgressText() const
{
    const double percent = static_cast<double>(std::min(Done, Size)) * 100.0 / static_cast<double>(std::max<std::uint64_t>(Size, 1));
    return (PlainNumbers().toString(percent, 'f', 1) + "%").toStdString();
}

std::string TDCCTransfer::SpeedText() const
{
    std::time_t elapsed = manager_.Now() - Start;
    if (elapsed <= 0)
        elapsed = 1;
    const double rate = static_cast<double>(Done - std::min(Resume, Done)) / static_cast<double>(elapsed);
    if (rate > 1024)
        return (PlainNumbers().toString(rate / 1024, 'f', 2) + " KB/s").toStdString();
    return (PlainNumbers().toString(rate, 'f', 0) + " cps").toStdString();
}

void TDCCTransfer::SocketCallback(Socket* socket, SocketEvent event, std::intptr_t value, void* user)
{
    static_cast<TDCCTransfer*>(user)->OnSocketEvent(socket, event, value);
}

void TDCCTransfer::OnSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value)
{
    const DepthCount counted;
    if (event == SocketEvent::Accepted) {
        std::unique_ptr<TcpSocket> accepted(reinterpret_cast<TcpSocket*>(value));
        if (socket == socket_.get() && State == DCC_WAITING && Sending)
            OnAccept(accepted.release());
        else
            manager_.Retire(std::move(accepted));
        return;
    }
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
    listening_ = 0;
    Done = Resume;
    handed_ = Resume;
    ackKept_ = 0;
    if (::lseek(file_, static_cast<off_t>(Resume), SEEK_SET) < 0) {
        Fail("cannot read the file \"" + Path + "\"!");
        return;
    }
    data_.resize(kBlockSize + kAckReadSize);
    Start = manager_.Now();
    SendNextBlock();
    if (!socket_)
        return;
    socket_->Recv(data_.data() + kBlockSize, kAckReadSize);
    UpdateRow();
}

void TDCCTransfer::SendNextBlock()
{
    // Blocks the socket takes at once are followed by the next one at once,
    // a few at a time; the last of a burst reports from the event loop.
    for (int block = 0; block < kBurst && handed_ < Size; ++block) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, Size - handed_));
        ssize_t got;
        do
            got = ::read(file_, data_.data(), wanted);
        while (got < 0 && errno == EINTR);
        // A file that shrank under a send would leave both sides waiting.
        if (got <= 0) {
            Fail("cannot read the file \"" + Path + "\"!");
            return;
        }
        handed_ += static_cast<std::uint64_t>(got);
        if (block == kBurst - 1 || handed_ >= Size) {
            socket_->Send(data_.data(), static_cast<int>(got));
            return;
        }
        if (!socket_->SendNow(data_.data(), static_cast<int>(got)))
            return;  // the rest goes out from the event loop, then AllSent
    }
}

void TDCCTransfer::OnAcks(int count)
{
    char* acks = data_.data() + kBlockSize;
    const int total = ackKept_ + count;
    const int complete = total / 4;
    if (complete > 0) {
        std::uint32_t wire = 0;
        std::memcpy(&wire, acks + (complete - 1) * 4, 4);
        const std::uint32_t low = ntohl(wire);
        // The acknowledgement is the low 32 bits of the position; the
        // position is never past what was handed to the socket.
        std::uint64_t position = (handed_ & ~(kAckModulus - 1)) | low;
        if (position > handed_)
            position = position >= kAckModulus ? position - kAckModulus : handed_;
        Done = std::max(Done, position);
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

void TDCCTransfer::OnData(int count)
{
    // What is already waiting is read too, a few blocks at a time, with one
    // acknowledgement for all of them: acknowledgements are cumulative.
    int reads = 0;
    bool closed = false;
    int error = 0;
    for (ssize_t got = count;;) {
        Done += static_cast<std::uint64_t>(got);
        wrote_ = true;
        if (!WriteAll(file_, data_.data(), static_cast<std::size_t>(got))) {
            Fail("cannot write to the file \"" + Path + "\"!");
            return;
        }
        if (Done >= Size || ++reads == kBurst)
            break;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, Size - Done));
        got = ::recv(socket_->Handle(), data_.data(), wanted, MSG_DONTWAIT);
        if (got > 0)
            continue;
        if (got == 0)
            closed = true;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            error = errno;
        break;
    }
    if (Done - writtenBack_ >= kWriteBackBytes) {
        ::sync_file_range(file_, static_cast<off_t>(writtenBack_), static_cast<off_t>(Done - writtenBack_),
                          SYNC_FILE_RANGE_WRITE);
        writtenBack_ = Done;
    }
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
    const auto wanted = static_cast<int>(std::min<std::uint64_t>(kBlockSize, Size - Done));
    return socket_->Recv(data_.data(), wanted);
}

bool TDCCTransfer::PeerGotAll() const
{
    if (handed_ < Size || socket_->Unsent() != 0)
        return false;
    int unacknowledged = 0;
    int error = 0;
    socklen_t length = sizeof error;
    // A peer that closed unread resets the connection.
    return ::ioctl(socket_->Handle(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0
           && ::getsockopt(socket_->Handle(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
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

void TDCCTransfer::OpenForWrite()
{
    CloseFile();
    bool notRegular = false;
    bool created = false;
    file_ = OpenRegular(Path, O_WRONLY | O_NOFOLLOW, notRegular, &created);
    wrote_ = wrote_ || created;
    if (notRegular) {
        Fail("\"" + Path + "\" is not a regular file");
        return;
    }
    bool placed = file_ >= 0;
    if (placed && Resume != 0) {
        placed = ::lseek(file_, static_cast<off_t>(Resume), SEEK_SET) >= 0;
    } else if (placed) {
        placed = ::ftruncate(file_, 0) == 0;
        wrote_ = true;
    }
    if (!placed) {
        Fail("cannot write to the file \"" + Path + "\"!");
        return;
    }
    SetState(DCC_RECEIVING);
    writtenBack_ = Resume;
    data_.resize(kBlockSize);
    ArmDataRecv();
    Start = manager_.Now();
    UpdateRow();
}
