#include "windows/dcc/DccWindows.h"

#include "dcc/DCCOfferDialogs.h"
#include "session/ConnectionContext.h"
#include "windows/ToolWindows.h"
#include "windows/conversation/ServerWin.h"
#include "windows/dcc/ChatOfferWin.h"
#include "windows/dcc/DCCMgrWin.h"
#include "windows/dcc/SendOfferWin.h"
#include "windows/frame/MainWin.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

class OfferDialogs : public DCCOfferDialogs {
public:
    void ShowSendOffer(ConnectionContext& connection, const HostMask& sender, std::uint64_t size,
                       std::string_view fileName, std::uint16_t port, std::uint32_t address) override
    {
        if (TServerWin* server = TServerWin::Of(connection))
            Opened(new TDCCSendOfferWin(*server, size, std::string(fileName), sender, port, address));
    }
    void ShowChatOffer(ConnectionContext& connection, const HostMask& sender, std::uint16_t port,
                       std::uint32_t address, int kind) override
    {
        if (TServerWin* server = TServerWin::Of(connection))
            Opened(new TDCCChatOfferWin(*server, sender, port, address, kind));
    }
    int OpenOffers() const override
    {
        return static_cast<int>(std::count_if(open_.begin(), open_.end(), [](const QPointer<QWidget>& d) { return d && d->isVisible(); }));
    }
    void ShowTransfers(ConnectionContext& connection) override
    {
        if (TServerWin* server = TServerWin::Of(connection))
            server->Frame().EnsureDCCMgrWin();
    }

private:
    void Opened(QWidget* dialog)
    {
        open_.erase(std::remove_if(open_.begin(), open_.end(), [](const QPointer<QWidget>& d) { return d.isNull(); }),
                    open_.end());
        open_.emplace_back(dialog);
        dialog->show();
    }
    std::vector<QPointer<QWidget>> open_;
};

}  // namespace

void RegisterDccWindows()
{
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
