// Every DCC transfer of the run, finished ones included, in creation order;
// the session's DccOffers once started, and the transfers window's model.
#pragma once

#include "dcc/DCCOfferDialogs.h"
#include "dcc/DCCTransfer.h"
#include "platform/socket/Retired.h"
#include "platform/socket/TcpSocket.h"
#include "session/seams/DccOffers.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class DCCRowSink;
class IODispatcher;
class ConnectionContext;

struct DCCServices {
    // The connection whose server host equals the text (ASCII folded); null when none.
    using FindServer = std::function<ConnectionContext*(std::string_view serverHost)>;
    // Whole seconds of the system clock.
    using Clock = std::function<std::time_t()>;

    IODispatcher* dispatcher = nullptr;
    FindServer findServer;
    Clock clock;                   // default: time()
    int refreshMs = 200;           // least gap between progress refreshes of a row
    int offerTimeoutSeconds = 300; // a listener or a resume request no peer answered ends then
    int sweepMs = 1000;            // how often they are checked for it
    int refusalLineMs = 1000;      // least gap between two lines of refused offers
};

// Bounds on what peers may make the program hold.
inline constexpr int kMaxWaitingReceives = 20;  // per connection
// Offer dialogs waiting for an answer: of chats and of files each, and
// what one nick of a connection may hold of either.
inline constexpr int kMaxOfferDialogs = 5;
inline constexpr int kMaxOfferDialogsPerNick = 3;

class TDCCMgr : public DccOffers {
public:
    using Transfers = std::vector<std::unique_ptr<TDCCTransfer>>;

    explicit TDCCMgr(DCCServices services);
    // Clear().
    ~TDCCMgr() override;
    TDCCMgr(const TDCCMgr&) = delete;
    TDCCMgr& operator=(const TDCCMgr&) = delete;

    // Deletes every transfer (sockets and files closed); the view is told.
    void Clear();

    const Transfers& GetTransfers() const { return transfers_; }
    bool Contains(const TDCCTransfer* transfer) const;
    TDCCTransfer& Add(std::unique_ptr<TDCCTransfer> transfer);
    // Takes it out and deletes it; the view gets RowRemoved first.
    void Remove(TDCCTransfer* transfer);

    // Binds the transfers window's list (refilled at once) or, with null,
    // unbinds it. Transfers go on either way.
    void SetView(DCCRowSink* view);
    DCCRowSink* GetView() const { return view_; }
    // The window code's offer dialogs; null shows nothing.
    void SetOfferDialogs(DCCOfferDialogs* dialogs) { dialogs_ = dialogs; }

    // Entry points.
    // A new send offered through the connection; null after the error line
    // when no socket could be set up.
    TDCCTransfer* SendFile(ConnectionContext& connection, std::string_view nick, const std::string& path);
    void ReceiveFile(ConnectionContext& connection, std::string_view nick, bool resume, std::uint16_t port,
                     std::uint32_t address, std::uint64_t size, const std::string& path) override;
    bool SetResumePosition(ConnectionContext& connection, std::string_view nick, std::uint16_t port,
                           std::uint64_t position) override;
    void ConnectByPort(ConnectionContext& connection, std::string_view nick, std::uint16_t port) override;
    // Newest to oldest: the first transfer on the port, or null.
    TDCCTransfer* FindByPort(std::uint16_t port) const;
    std::optional<std::uint64_t> FileSizeOf(const std::string& path) override;
    bool HoldsPath(const std::string& path) override;
    // Whether a transfer that is not over, or only such a receive, holds the
    // file of the path, however it is spelt.
    bool HoldsPath(const std::string& path, bool writersOnly) const;
    // Also what an offer waiting in a dialog would save to.
    bool PathTaken(const std::string& path) override;
    // An offer to ask about is taken while a dialog of its kind has room for
    // the nick; that is checked again as the dialog is shown.
    bool AdmitOffer(ConnectionContext& connection, std::string_view nick, std::optional<DccOfferKind> dialog) override;
    void ShowSendOffer(ConnectionContext& connection, const HostMask& sender, std::uint64_t size,
                       std::string_view fileName, std::uint16_t port, std::uint32_t address) override;
    void ShowChatOffer(ConnectionContext& connection, const HostMask& sender, std::uint16_t port,
                       std::uint32_t address, int kind) override;

    // What the window's menus may do with a transfer, and doing it; each
    // operation does nothing where its rule says no.
    static bool CanCancel(const TDCCTransfer& transfer);  // not done, aborted or error
    static bool CanResend(const TDCCTransfer& transfer);  // the opposite
    // As Resend, and no transfer that is not over holds the file.
    bool CanDelete(const TDCCTransfer& transfer) const;
    void Cancel(TDCCTransfer& transfer);
    bool Resend(TDCCTransfer& transfer);
    // Deletes the file from the disk, then the transfer. A file another
    // transfer still holds is refused with an Error line.
    void DeleteFile(TDCCTransfer& transfer);
    // Removes every done, aborted and failed transfer.
    void TidyUp();

    // For transfers.
    IODispatcher* Dispatcher() const { return services_.dispatcher; }
    ConnectionContext* FindServer(std::string_view host) const;
    std::time_t Now() const;
    // A state change reaches the view at once; progress at most every refreshMs.
    void RowChanged(TDCCTransfer& transfer, bool stateChanged);
    // Starts the checks for offers that waited too long for their peer.
    void OfferWaiting();
    // Silences the socket and frees it on the next pass of the event loop;
    // drained first, what was written still reaches the peer.
    void Retire(std::unique_ptr<TcpSocket> socket, bool drain = false);

private:
    void FlushRefresh();
    void ExpireOffers();
    void ReportRefused();
    // "Refused DCC offer from <nick>: too many offers are waiting", at
    // once, then at most one line a while with the count refused since.
    void Refuse(ConnectionContext& connection, std::string_view nick);
    // Whether one more dialog of the kind may wait, for the nick.
    bool DialogRoom(DccOfferKind kind, const ConnectionContext& connection, std::string_view nick) const;
    // Receives of the connection that wait for their data connection.
    int WaitingReceives(const ConnectionContext& connection) const;
    // Newest to oldest: the first transfer on the port that the test accepts.
    TDCCTransfer* FindTransfer(std::uint16_t port, const std::function<bool(const TDCCTransfer&)>& accepts) const;

    DCCServices services_;
    Retired<TcpSocket> retired_;  // outlives the transfers
    Transfers transfers_;
    DCCRowSink* view_ = nullptr;
    DCCOfferDialogs* dialogs_ = nullptr;
    std::unordered_set<TDCCTransfer*> pending_;
    QTimer refresh_;
    QTimer sweep_;
    QTimer refusals_;
    int refused_ = 0;             // refused offers not reported yet
    QPointer<ConnectionContext> refusedOn_;
};
