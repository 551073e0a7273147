// The modal kick/ban dialog of a channel's nick list: a kick reason, one
// of six ban-mask kinds and the choice between kicking, banning or both.
#pragma once

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

enum KickBanResult : int { KickOnly = 0, KickAndBan = 1, BanOnly = 2, KickBanCancelled = 3 };

class TKickBanWin : public QDialog {
    Q_OBJECT

public:
    static constexpr std::string_view kFormName = "KickBanWin";

    explicit TKickBanWin(QWidget* parent = nullptr);

    // Shows the dialog modally. Cancel, Esc and the close box give
    // KickBanCancelled; otherwise the button pressed last.
    KickBanResult Execute();
    // 0 to 5 for the first checked mask kind; 0 when none is.
    int MaskKind() const;
    // UTF-8 bytes.
    std::string Reason() const;

    QLineEdit* ReasonEdit() const { return reason_; }
    QRadioButton* Mask(int kind) const { return masks_[static_cast<std::size_t>(kind)]; }
    QPushButton* KickButton() const { return kick_; }
    QPushButton* KickBanButton() const { return kickBan_; }
    QPushButton* BanButton() const { return ban_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void done(int code) override;

private:
    void Choose(KickBanResult result);

    QLineEdit* reason_ = nullptr;
    std::array<QRadioButton*, 6> masks_{};
    QPushButton* kick_ = nullptr;
    QPushButton* kickBan_ = nullptr;
    QPushButton* ban_ = nullptr;
    QPushButton* cancel_ = nullptr;
    KickBanResult result_ = KickOnly;
};
