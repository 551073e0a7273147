/*
 * Owns the transfers in creation order and carries out what peers, menus and dialogs ask of them.
 * An offer passes the limits in AdmitOffer; ReceiveFile then creates the transfer and either
 * connects at once or asks the peer to resume, in which case ConnectByPort continues it. Transfers
 * report through RowChanged, which hands state changes to the view at once and gathers progress
 * until a timer fires. Two more timers expire unanswered offers and space out the refusal lines.
 */
#include "dcc/DCCMgr.h"

#include "dcc/DCCRowSink.h"
#include "dcc/FileKey.h"
#include "irc/HostMask.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/socket/SocketClosing.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

// No timer starts here. The refresh and refusal timers fire once per start, while the sweep
// repeats until stopped. Capturing this is sound because the timers are members and their
// connections end with them.
TDCCMgr::TDCCMgr(DCCServices services) : services_(std::move(services))
{
    refresh_.setSingleShot(true);
    refresh_.setInterval(services_.refreshMs);
    QObject::connect(&refresh_, &QTimer::timeout, [this] { FlushRefresh(); });
    sweep_.setInterval(services_.sweepMs);
    QObject::connect(&sweep_, &QTimer::timeout, [this] { ExpireOffers(); });
    refusals_.setSingleShot(true);
    refusals_.setInterval(services_.refusalLineMs);
    QObject::connect(&refusals_, &QTimer::timeout, [this] { ReportRefused(); });
}

// Emptied while every member is alive: left to member destruction, the timers and pending_ would
// go before transfers_, and a transfer calling back would reach dead objects.
TDCCMgr::~TDCCMgr()
{
    Clear();
}

void TDCCMgr::Clear()
{
    // The raw pointers in pending_ go before the transfers they point to, and the view drops its
    // rows while the transfers still exist.
    refresh_.stop();
    sweep_.stop();
    pending_.clear();
    if (view_)
        view_->RowsCleared();
    // Deleting one may not reach the list through its destructor.
    Transfers gone;
    gone.swap(transfers_);
    gone.clear();
}

bool TDCCMgr::Contains(const TDCCTransfer* transfer) const
{
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [transfer](const std::unique_ptr<TDCCTransfer>& each) { return each.get() == transfer; });
}

// The reference stays valid as the vector grows, since only the owning pointers move.
TDCCTransfer& TDCCMgr::Add(std::unique_ptr<TDCCTransfer> transfer)
{
    TDCCTransfer& added = *transfer;
    transfers_.push_back(std::move(transfer));
    if (view_)
        view_->RowAdded(added);
    return added;
}

void TDCCMgr::Remove(TDCCTransfer* transfer)
{
    const auto found = std::find_if(transfers_.begin(), transfers_.end(),
                                    [transfer](const std::unique_ptr<TDCCTransfer>& each) { return each.get() == transfer; });
    if (found == transfers_.end())
        return;
    if (view_)
        view_->RowRemoved(*transfer);
    // A stale pointer left here could match a later transfer allocated at the same address.
    pending_.erase(transfer);
    // Held until the function returns, so the destructor runs when the list no longer contains the
    // transfer. The caller's pointer dangles afterwards.
    std::unique_ptr<TDCCTransfer> owned = std::move(*found);
    transfers_.erase(found);
}

void TDCCMgr::SetView(DCCRowSink* view)
{
    // Progress still pending is not needed: a new view gets every row afresh, and without a view
    // there is nothing to refresh.
    pending_.clear();
    if (!view) {
        view_ = nullptr;
        return;
    }
    view_ = view;
    view_->RowsCleared();
    for (const std::unique_ptr<TDCCTransfer>& transfer : transfers_)
        view_->RowAdded(*transfer);
}

TDCCTransfer* TDCCMgr::SendFile(ConnectionContext& connection, std::string_view nick, const std::string& path)
{
    TDCCTransfer& transfer = Add(std::make_unique<TDCCTransfer>(*this, connection.Session().ServerHost, std::string(nick), path));
    transfer.SetConnection(connection);
    // On failure the transfer is not taken out here, so a null result does not mean that no row
    // was added.
    if (!transfer.Offer()) {
        connection.Sink().PrintToCurrent({}, "DCC send error: cannot setup the socket!", EvError);
        return nullptr;
    }
    return &transfer;
}

void TDCCMgr::ReceiveFile(ConnectionContext& connection, std::string_view nick, bool resume, std::uint16_t port,
                          std::uint32_t address, std::uint64_t size, const std::string& path)
{
    const std::string absolute = ResolveDataPath(path).string();
    // Asked before the transfer holds the path itself.
    const bool busy = HoldsPath(absolute);
    if (dialogs_)
        dialogs_->ShowTransfers(connection);
    // Added before the checks below, so that a receive they turn down still has a row showing why.
    TDCCTransfer& transfer = Add(std::make_unique<TDCCTransfer>(*this, connection.Session().ServerHost, std::string(nick), absolute));
    transfer.SetConnection(connection);
    if (busy) {
        transfer.Fail("\"" + absolute + "\" is in use by another transfer");
        return;
    }
    struct stat info {};
    if (::stat(absolute.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        transfer.Fail("\"" + absolute + "\" is not a regular file");
        return;
    }
    if (!resume) {
        transfer.Connect(address, port, size);
        return;
    }
    // A missing file counts as 0 bytes. With 400 bytes on disk and 1000 offered, the resume starts
    // at 400; an offer of size 0 always fails the test below.
    const std::uint64_t position = FileSizeOf(absolute).value_or(0);
    // Resuming from a file as long as the offer or longer would never end.
    if (position >= size) {
        transfer.Fail("the existing file is not smaller than the offered one");
        return;
    }
    // The position and address are stored before the request is queued, as ConnectByPort gets only
    // a nick and a port. The peer's answer is thus matched without the file name, and the fixed
    // one in the request does no harm here.
    transfer.SetResuming(address, port, size, position);
    if (!connection.Queue().QueueLine("PRIVMSG " + std::string(nick) + " :\x01" "DCC RESUME file.ext " + std::to_string(port)
                              + " " + std::to_string(position) + "\x01"))
        transfer.Fail("the send queue is full");
}

// Ports get reused, so the search starts at the newest transfer; one that fails the test is passed
// over and the search goes on.
TDCCTransfer* TDCCMgr::FindTransfer(std::uint16_t port, const std::function<bool(const TDCCTransfer&)>& accepts) const
{
    for (auto each = transfers_.rbegin(); each != transfers_.rend(); ++each)
        if ((*each)->GetPort() == port && accepts(**each))
            return each->get();
    return nullptr;
}

bool TDCCMgr::SetResumePosition(ConnectionContext& connection, std::string_view nick, std::uint16_t port,
                                std::uint64_t position)
{
    // Only an offer still waiting, made to this nick on this connection, can be moved. The
    // position must lie inside the file: for 1000 bytes, 999 is accepted and 1000 is not.
    TDCCTransfer* transfer = FindTransfer(port, [&](const TDCCTransfer& each) {
        return each.IsSending() && each.GetState() == DCC_WAITING && EqualsNoCase(each.GetNick(), nick)
               && each.BelongsTo(connection) && position < each.GetSize();
    });
    if (!transfer)
        return false;
    transfer->SetResume(position);
    return true;
}

void TDCCMgr::ConnectByPort(ConnectionContext& connection, std::string_view nick, std::uint16_t port)
{
    TDCCTransfer* transfer = FindTransfer(port, [&](const TDCCTransfer& each) {
        return !each.IsSending() && each.GetState() == DCC_RESUMING && each.HasSocket()
               && EqualsNoCase(each.GetNick(), nick) && each.BelongsTo(connection);
    });
    if (transfer)
        transfer->ConnectStored();
}

TDCCTransfer* TDCCMgr::FindByPort(std::uint16_t port) const
{
    return FindTransfer(port, [](const TDCCTransfer&) { return true; });
}

std::optional<std::uint64_t> TDCCMgr::FileSizeOf(const std::string& path)
{
    return DccOffers::FileSizeOf(path);
}

bool TDCCMgr::HoldsPath(const std::string& path)
{
    return HoldsPath(path, false);
}

bool TDCCMgr::HoldsPath(const std::string& path, bool writersOnly) const
{
    // File keys are compared instead of text, so two spellings of one file match. Finished
    // transfers are skipped before their key is computed.
    const FileKey wanted = FileKeyOf(path);
    return std::any_of(transfers_.begin(), transfers_.end(), [&](const std::unique_ptr<TDCCTransfer>& each) {
        return !IsFinalState(each->GetState()) && !(writersOnly && each->IsSending())
               && FileKeyOf(each->GetFile()) == wanted;
    });
}

bool TDCCMgr::PathTaken(const std::string& path)
{
    if (DccOffers::PathTaken(path))
        return true;
    if (!dialogs_)
        return false;
    // An offer in a dialog has no transfer yet, so a search of the transfers alone would miss the
    // path it is about to use.
    const FileKey wanted = FileKeyOf(path);
    for (const WaitingOffer& offer : dialogs_->WaitingOffers())
        if (offer.kind == DccOfferKind::File && !offer.path.empty() && FileKeyOf(offer.path) == wanted)
            return true;
    return false;
}

int TDCCMgr::WaitingReceives(const ConnectionContext& connection) const
{
    return static_cast<int>(std::count_if(transfers_.begin(), transfers_.end(), [&](const std::unique_ptr<TDCCTransfer>& each) {
        const DCCTransferState state = each->GetState();
        // A receive gives up its place once it leaves these two states, so running downloads do
        // not count towards the limit.
        return !each->IsSending() && each->BelongsTo(connection) && (state == DCC_CONNECTING || state == DCC_RESUMING);
    }));
}

// The total spans all connections, the nick's count only the given one. With 4 file dialogs open,
// 3 of them from one nick, that nick is refused (3 is not below 3) while another nick gets the
// fifth.
bool TDCCMgr::DialogRoom(DccOfferKind kind, const ConnectionContext& connection, std::string_view nick) const
{
    if (!dialogs_)
        return true;
    int ofKind = 0;
    int ofNick = 0;
    for (const WaitingOffer& offer : dialogs_->WaitingOffers()) {
        if (offer.kind != kind)
            continue;
        ++ofKind;
        if (offer.connection == &connection && EqualsNoCase(offer.nick, nick))
            ++ofNick;
    }
    return ofKind < kMaxOfferDialogs && ofNick < kMaxOfferDialogsPerNick;
}

bool TDCCMgr::AdmitOffer(ConnectionContext& connection, std::string_view nick, std::optional<DccOfferKind> dialog)
{
    // Without a dialog kind the bound is on waiting receives instead: with 19 waiting the offer is
    // admitted, with 20 it is refused.
    const bool room = dialog ? DialogRoom(*dialog, connection, nick) : WaitingReceives(connection) < kMaxWaitingReceives;
    if (!room)
        Refuse(connection, nick);
    return room;
}

void TDCCMgr::Refuse(ConnectionContext& connection, std::string_view nick)
{
    // If seven offers are refused in quick succession, the first is reported at once and six are
    // counted. The timer then prints one line for the six and starts again; a timeout with nothing
    // counted lets the next refusal print at once.
    if (!refusals_.isActive()) {
        connection.Sink().PrintToCurrent({}, "Refused DCC offer from " + std::string(nick) + ": too many offers are waiting", EvError);
        refusals_.start();
    } else {
        ++refused_;
        // The last connection refused gets the line for the whole count. The pointer turns null if
        // that connection is destroyed, and the count is then dropped without a line.
        refusedOn_ = &connection;
    }
}

void TDCCMgr::ReportRefused()
{
    if (refused_ == 0)
        return;
    if (refusedOn_)
        refusedOn_->Sink().PrintToCurrent({}, "Refused " + std::to_string(refused_) + " more DCC offer" + (refused_ == 1 ? "" : "s")
                                            + ": too many offers are waiting", EvError);
    refused_ = 0;
    refusals_.start();
}

void TDCCMgr::OfferWaiting()
{
    // Starting a running QTimer restarts its interval, so without this test frequent offers could
    // keep putting the sweep off.
    if (!sweep_.isActive())
        sweep_.start();
}

void TDCCMgr::ExpireOffers()
{
    // With the clock at 1000 and a timeout of 300 this is 700: an offer waiting since 700 is due,
    // one since 701 is not.
    const std::time_t since = Now() - services_.offerTimeoutSeconds;
    bool waiting = false;
    // Failing one may reach scripts that change the list.
    std::vector<TDCCTransfer*> due;
    for (const std::unique_ptr<TDCCTransfer>& each : transfers_) {
        // Zero marks a transfer that is not waiting for its peer.
        if (each->WaitingSince() == 0)
            continue;
        if (each->WaitingSince() <= since)
            due.push_back(each.get());
        else
            waiting = true;
    }
    // An earlier expiry may have deleted a later entry, so each pointer is looked up before it is
    // used.
    for (TDCCTransfer* transfer : due)
        if (Contains(transfer))
            transfer->ExpireOffer(since);
    if (!waiting)
        sweep_.stop();
}

void TDCCMgr::ShowSendOffer(ConnectionContext& connection, const HostMask& sender, std::uint64_t size,
                            std::string_view fileName, std::uint16_t port, std::uint32_t address)
{
    if (!dialogs_)
        return;
    if (!DialogRoom(DccOfferKind::File, connection, sender.GetNick()))
        Refuse(connection, sender.GetNick());
    else
        dialogs_->ShowSendOffer(connection, sender, size, fileName, port, address);
}

void TDCCMgr::ShowChatOffer(ConnectionContext& connection, const HostMask& sender, std::uint16_t port,
                            std::uint32_t address, int kind)
{
    if (!dialogs_)
        return;
    if (!DialogRoom(DccOfferKind::Chat, connection, sender.GetNick()))
        Refuse(connection, sender.GetNick());
    else
        dialogs_->ShowChatOffer(connection, sender, port, address, kind);
}

bool TDCCMgr::CanCancel(const TDCCTransfer& transfer)
{
    return !IsFinalState(transfer.GetState());
}

bool TDCCMgr::CanResend(const TDCCTransfer& transfer)
{
    return IsFinalState(transfer.GetState());
}

bool TDCCMgr::CanDelete(const TDCCTransfer& transfer) const
{
    // The transfer itself is over and so never counts as a holder; a hit means another one, such
    // as a running send of the file just received.
    return IsFinalState(transfer.GetState()) && !HoldsPath(transfer.GetFile(), false);
}

void TDCCMgr::Cancel(TDCCTransfer& transfer)
{
    if (CanCancel(transfer))
        transfer.Finish(true);
}

bool TDCCMgr::Resend(TDCCTransfer& transfer)
{
    return CanResend(transfer) && transfer.Offer();
}

void TDCCMgr::DeleteFile(TDCCTransfer& transfer)
{
    if (!IsFinalState(transfer.GetState()))
        return;
    if (!CanDelete(transfer)) {
        if (ConnectionContext* connection = FindServer(transfer.GetServer()))
            connection->Sink().PrintToCurrent({}, "Cannot delete \"" + transfer.GetFile() + "\": a transfer is using it", EvError);
        return;
    }
    unlink(transfer.GetFile().c_str());
    // Destroys the transfer, so the path is used before this and the caller's reference is dead
    // afterwards.
    Remove(&transfer);
}

void TDCCMgr::TidyUp()
{
    // Backwards, because Remove shifts the later entries down and a forward index would skip one.
    for (std::size_t i = transfers_.size(); i-- > 0;)
        if (IsFinalState(transfers_[i]->GetState()))
            Remove(transfers_[i].get());
}

ConnectionContext* TDCCMgr::FindServer(std::string_view host) const
{
    return services_.findServer ? services_.findServer(host) : nullptr;
}

std::time_t TDCCMgr::Now() const
{
    return services_.clock ? services_.clock() : std::time(nullptr);
}

void TDCCMgr::RowChanged(TDCCTransfer& transfer, bool stateChanged)
{
    if (!view_)
        return;
    if (stateChanged) {
        // The call below shows the current progress too, so a pending refresh would only repeat
        // it.
        pending_.erase(&transfer);
        view_->RowChanged(transfer);
        return;
    }
    pending_.insert(&transfer);
    // Not restarted while running, so steady progress cannot postpone the refresh: at 200 ms,
    // fifty reports within one interval become a single view call for that row.
    if (!refresh_.isActive())
        refresh_.start();
}

void TDCCMgr::FlushRefresh()
{
    std::unordered_set<TDCCTransfer*> due;
    // Swapped out first, so that progress reported during the loop goes into a fresh set for the
    // next refresh.
    due.swap(pending_);
    if (!view_)
        return;
    // Walks the owned list and uses the set only for lookup, so a pointer in it is never followed.
    for (const std::unique_ptr<TDCCTransfer>& transfer : transfers_)
        if (due.count(transfer.get()))
            view_->RowChanged(*transfer);
}

void TDCCMgr::Retire(std::unique_ptr<TcpSocket> socket, bool drain)
{
    if (!socket)
        return;
    // Draining comes before silencing and handing over. Deletion is left to retired_, which lets a
    // socket be retired from within its own callback.
    if (drain)
        DrainAndShutDown(*socket);
    Silence(*socket);
    retired_.Add(std::move(socket));
}
