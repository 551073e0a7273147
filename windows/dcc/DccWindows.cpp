/*
 * Connects DCC offers and the frame's window registry to the concrete windows. An offer arrives
 * with its connection; the server window of that connection is looked up, a dialog is made as its
 * child, and Opened() records and shows it. The record is later read back as the list of waiting
 * offers. Nothing is shown for a connection without a server window.
 */
#include "windows/dcc/DccWindows.h"

#include "dcc/DCCOfferDialogs.h"
#include "irc/HostMask.h"
#include "session/ConnectionContext.h"
#include "windows/ToolWindows.h"
#include "windows/conversation/ServerWin.h"
#include "windows/dcc/ChatOfferWin.h"
#include "windows/dcc/DCCMgrWin.h"
#include "windows/dcc/SendOfferWin.h"
#include "windows/frame/MainWin.h"

#include <QPointer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class OfferDialogs : public DCCOfferDialogs {
public:
    void ShowSendOffer(ConnectionContext& connection, const HostMask& sender, std::uint64_t size,
                       std::string_view fileName, std::uint16_t port, std::uint32_t address) override
    {
        if (TServerWin* server = TServerWin::Of(connection))
            Opened(new TDCCSendOfferWin(*server, size, std::string(fileName), sender, port, address),
                   DccOfferKind::File, connection, sender);
    }
    void ShowChatOffer(ConnectionContext& connection, const HostMask& sender, std::uint16_t port,
                       std::uint32_t address, int kind) override
    {
        if (TServerWin* server = TServerWin::Of(connection))
            Opened(new TDCCChatOfferWin(*server, sender, port, address, kind), DccOfferKind::Chat, connection, sender);
    }
    std::vector<WaitingOffer> WaitingOffers() const override
    {
        std::vector<WaitingOffer> waiting;
        for (const Open& open : open_) {
            // A closed dialog is hidden first and freed later, so both tests are needed to leave
            // out answered offers.
            if (!open.dialog || !open.dialog->isVisible())
                continue;
            // Only a file offer has a path, read from its field as it stands now, with the user's
            // edits; a chat offer gives an empty one.
            const auto* send = qobject_cast<const TDCCSendOfferWin*>(open.dialog.data());
            waiting.push_back({open.kind, open.connection.data(), open.nick, send ? send->GetPath() : std::string()});
        }
        return waiting;
    }
    void ShowTransfers(ConnectionContext& connection) override
    {
        if (TServerWin* server = TServerWin::Of(connection))
            server->Frame().EnsureDCCMgrWin();
    }

private:
    struct Open {
        QPointer<QWidget> dialog;
        DccOfferKind kind;
        QPointer<ConnectionContext> connection;
        std::string nick;
    };

    void Opened(QWidget* dialog, DccOfferKind kind, ConnectionContext& connection, const HostMask& sender)
    {
        // Records of freed dialogs are dropped here, on the next offer, which keeps the list from
        // growing for the whole run.
        open_.erase(std::remove_if(open_.begin(), open_.end(), [](const Open& o) { return o.dialog.isNull(); }),
                    open_.end());
        open_.push_back({dialog, kind, &connection, sender.GetNick()});
        dialog->show();
    }
    std::vector<Open> open_;
};

}  // namespace

void RegisterDccWindows()
{
    // The registry keeps a plain pointer to this object, so it must live on after the function
    // returns; static gives it that.
    static OfferDialogs dialogs;
    WindowRegistry& windows = RegisteredWindows();
    windows.tools[ToolWindow::DCCTransfers] = [](QWidget* owner) -> QWidget* {
        auto* frame = qobject_cast<TMainWin*>(owner);
        return frame ? new TDCCMgrWin(*frame) : nullptr;
    };
    windows.dccSendFile = [](QWidget* dccWindow, TServerWin& server, std::string_view nick, const std::string& file) {
        if (auto* transfers = qobject_cast<TDCCMgrWin*>(dccWindow))
            transfers->SendFile(server, nick, file);
    };
    windows.dccOfferDialogs = &dialogs;
}
