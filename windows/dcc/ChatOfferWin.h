// The question about a peer's DCC chat (kind 0) or video-chat (kind 1)
// request: Accept, Refuse or Ignore user. Non-modal, on top, a child of the
// server window; it frees itself when closed.
#pragma once

#include "irc/HostMask.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QLabel;
class QPushButton;
class ConnectionContext;
class TServerWin;

class TDCCChatOfferWin : public QDialog {
    Q_OBJECT

public:
    // address in network order.
    TDCCChatOfferWin(TServerWin& server, const HostMask& sender, std::uint16_t port, std::uint32_t address, int kind);

    QLabel* Label() const { return label_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* IgnoreButton() const { return ignore_; }

    void OkClick();
    void IgnoreClick();

private:
    QPointer<ConnectionContext> connection_;
    std::uint32_t address_;
    std::uint16_t port_;
    std::string nick_;
    int kind_;
    QLabel* label_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* ignore_;
};
