/*
 * Asks the user about an incoming chat request and acts on the answer. The constructor keeps the
 * peer's nick, address and port, since the answer comes later. OkClick passes them to the query
 * window's DCC chat, or for kind 1 passes just the nick on. IgnoreClick ignores the user; both
 * then close the dialog.
 */
#include "windows/dcc/ChatOfferWin.h"

#include "platform/DisplayText.h"
#include "session/ConnectionContext.h"
#include "session/seams/Lumiko.h"
#include "session/targets/ConnectionWindows.h"
#include "windows/conversation/ServerWin.h"
#include "windows/dcc/CentreOnFrame.h"
#include "windows/dcc/OfferDialogFrame.h"
#include "windows/frame/MainWin.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDCCChatOfferWin::TDCCChatOfferWin(TServerWin& server, const HostMask& sender, std::uint16_t port,
                                   std::uint32_t address, int kind)
    : QDialog(&server), connection_(&server.Connection()), address_(address), port_(port), nick_(sender.GetNick()),
      kind_(kind)
{
    SetUpOfferDialog(*this, kind == 1 ? QStringLiteral("Lumiko request") : QStringLiteral("DCC Chat Request"));
    auto* layout = new QVBoxLayout(this);
    // The article is completed by the next piece: "a" + "n Lumiko" or "a" + " DCC Chat".
    const std::string text = nick_ + " (" + sender.UserHost() + ") would like to establish a"
                             + (kind == 1 ? "n Lumiko" : " DCC Chat") + " session with you.\n\nDo you wish to accept?";
    label_ = NewOfferLabel(*this, DecodeForDisplay(text));
    layout->addWidget(label_, 1);
    const OfferButtons buttons = AddOfferButtons(*this, *layout);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    ignore_ = buttons.ignore;
    connect(ok_, &QPushButton::clicked, this, &TDCCChatOfferWin::OkClick);
    connect(ignore_, &QPushButton::clicked, this, &TDCCChatOfferWin::IgnoreClick);
    // Sized first, because centring uses the dialog's size.
    adjustSize();
    CentreOnFrame(*this, &server.Frame());
}

void TDCCChatOfferWin::OkClick()
{
    // Accepting runs code outside this class, and the dialog may be gone when it returns; self
    // tells whether close() can still be called.
    const QPointer<TDCCChatOfferWin> self(this);
    // Null once the connection has been destroyed; the button then just closes the dialog.
    if (ConnectionContext* connection = connection_) {
        if (kind_ == 1) {
            Lumiko::Instance().AcceptRequest(*connection, nick_);
        } else if (QueryTarget* query = connection->Windows().FindQueryWin(nick_, true, true)) {
            query->ConnectDccChat(address_, port_);
        }
    }
    if (self)
        close();
}

void TDCCChatOfferWin::IgnoreClick()
{
    IgnoreOfferingUser(connection_, nick_);
    close();
}
