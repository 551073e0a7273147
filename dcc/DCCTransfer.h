// One DCC file send or receive: its socket, its open file and its progress.
// Owned by a TDCCMgr; driven by socket events from the event loop.
#pragma once

#include "dcc/TransferFile.h"
#include "dcc/TransferState.h"
#include "platform/socket/SocketEvent.h"

#include <QFutureWatcher>
#include <QPointer>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConnectionContext;
class Socket;
class TcpSocket;
class TDCCMgr;

class TDCCTransfer {
public:
    // Bytes read from the file at a time.
    static constexpr int kBlockSize = 131072;
    // Bytes read from the socket at a time: a read that empties a full
    // socket buffer at once leaves the sender less time waiting for room.
    static constexpr int kReceiveSize = 1048576;
    // Reads from the socket in one callback at most.
    static constexpr int kBurst = 2;
    // Blocks handed to the socket in one callback at most; each return to
    // the event loop costs a send time, so it comes only every 2 MiB.
    static constexpr int kSendBurst = 16;

    // server is the host name of the connection that arranged it; path is
    // absolute (bytes).
    TDCCTransfer(TDCCMgr& manager, std::string server, std::string nick, std::string path);
    // Closes the socket and the file.
    ~TDCCTransfer();
    TDCCTransfer(const TDCCTransfer&) = delete;
    TDCCTransfer& operator=(const TDCCTransfer&) = delete;

    // The connection that arranged it; RESUME and ACCEPT must come through it.
    void SetConnection(ConnectionContext& connection);
    bool BelongsTo(const ConnectionContext& connection) const;

    // Starts or restarts a send of the path to the nick; false when no
    // listening socket could be set up. Only a regular file is offered.
    bool Offer();
    // Starts the data connection of a receive.
    bool Connect(std::uint32_t address, std::uint16_t port, std::uint64_t size);
    void SetResuming(std::uint32_t address, std::uint16_t port, std::uint64_t size, std::uint64_t position);
    void ConnectStored();
    void Fail(std::string_view reason);
    void Finish(bool aborted);
    // A send's listener that no one connected to, or a receive's resume
    // request that no one answered, since the time fails.
    void ExpireOffer(std::time_t waitingSince);
    // When a waiting send's listener opened or a receive asked to resume;
    // 0 when it waits for no peer.
    std::time_t WaitingSince() const { return waitingSince_; }

    // UTF-8 texts for the list and the printed lines.
    static std::string_view StatusTextOf(DCCTransferState state);
    std::string StatusText() const;
    std::string SizeText() const;
    std::string ProgressText() const;
    // Up to now, or up to its end once it is over.
    std::string SpeedText() const;
    // Tells the bound view about a change.
    void UpdateRow();

    const std::string& GetNick() const { return Nick; }
    const std::string& GetServer() const { return Server; }
    const std::string& GetFile() const { return Path; }
    std::uint64_t GetSize() const { return Size; }
    std::uint64_t GetDone() const { return Done; }
    std::uint64_t GetResume() const { return Resume; }
    DCCTransferState GetState() const { return State; }
    std::uint16_t GetPort() const { return Port; }
    bool IsSending() const { return Sending; }
    // The reason of the last Fail; empty when it never failed.
    const std::string& GetReason() const { return Reason; }
    void SetResume(std::uint64_t position) { Resume = position; }
    // Whether the manager has a view bound, so the transfer has a row.
    bool HasRow() const;
    bool HasSocket() const { return socket_ != nullptr; }

    // The deepest nesting of socket callbacks seen since the last reset.
    static int PeakCallbackDepth();
    static void ResetCallbackDepth();

private:
    static void SocketCallback(Socket* socket, SocketEvent event, std::intptr_t value, void* user);
    void OnSocketEvent(Socket* socket, SocketEvent event, std::intptr_t value);
    void CreateSocket();
    void DropSocket(bool drain);
    void Reset();
    void OnAccept(TcpSocket* accepted);
    void SendNextBlock();
    void OnAcks(int count);
    void OnData(int count);
    void OnPeerClosed();
    void OpenForWrite();
    bool ArmDataRecv();
    // Every byte handed to the socket reached the peer's stack.
    bool PeerGotAll() const;
    // The bytes of a send, from the start of the file, that the peer's stack
    // has acknowledged; none when the system does not tell.
    std::optional<std::uint64_t> BytesTaken() const;
    // "DCC send of \"path\" to nick" and its receive form.
    std::string Describe() const;
    void SetState(DCCTransferState state);
    // A receive with all its bytes: closes the connection, then finishes
    // once the file is on the disk.
    void FlushThenFinish();
    void Progressed();

    TDCCMgr& manager_;
    std::unique_ptr<TcpSocket> socket_;
    std::uint32_t Address = 0;
    std::uint16_t Port = 0;
    std::string Nick;
    std::string Path;
    std::string Server;
    DCCTransferState State = DCC_WAITING;
    std::uint64_t Size = 0;
    std::uint64_t Done = 0;
    std::uint64_t Resume = 0;
    bool Sending = false;
    std::time_t Start = 0;
    std::optional<std::time_t> End;  // when data stopped moving
    std::string Reason;
    QPointer<ConnectionContext> connection_;
    TransferFile file_;
    std::time_t waitingSince_ = 0;
    std::uint64_t handed_ = 0;    // a send's bytes given to the socket, from the start of the file
    int ackKept_ = 0;             // bytes of an incomplete acknowledgement
    std::vector<char> data_;      // file blocks, or acknowledgements on a send
    std::unique_ptr<QFutureWatcher<bool>> flushing_;  // a finished receive's file on its way to the disk
};
