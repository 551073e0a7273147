/*
 * Builds the kick/ban dialog and reports what was chosen. Each action button goes through Choose,
 * which stores the result and accepts; Execute runs the modal loop and returns that result, or
 * KickBanCancelled after a rejection. MaskKind and Reason read the widgets directly, so they need
 * the dialog to be still alive.
 */
#include "windows/conversation/KickBanWin.h"

#include "windows/forms/FormStorage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The position in this array is the number MaskKind returns, so reordering the captions changes
// what callers get.
constexpr std::array<const char*, 6> kMaskCaptions = {
    "nick!user@example.com", "nick!user@*.domain.tld", "*!user@example.com",
    "*!user@*.domain.tld",   "*!*@host.domain.tld",    "*!*@*.domain.tld",
};
constexpr int kDefaultMask = 4;

}  // namespace

TKickBanWin::TKickBanWin(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kick/ban user(s)"));
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
                   & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* reasonLabel = new QLabel(QStringLiteral("Kick &reason"), this);
    reason_ = new QLineEdit(this);
    reasonLabel->setBuddy(reason_);
    layout->addWidget(reasonLabel);
    layout->addWidget(reason_);

    layout->addWidget(new QLabel(QStringLiteral("Ban mask:"), this));
    auto* maskGrid = new QGridLayout;
    // Two masks to a row, filled left to right: index 3 lands in row 1, column 1.
    for (std::size_t i = 0; i < masks_.size(); ++i) {
        masks_[i] = new QRadioButton(QString::fromLatin1(kMaskCaptions[i]), this);
        maskGrid->addWidget(masks_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    masks_[kDefaultMask]->setChecked(true);
    layout->addLayout(maskGrid);

    auto* buttons = new QHBoxLayout;
    kick_ = new QPushButton(QStringLiteral("&Kick"), this);
    kickBan_ = new QPushButton(QStringLiteral("Kick && b&an"), this);
    ban_ = new QPushButton(QStringLiteral("&Ban"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* button : {kick_, kickBan_, ban_, cancel_}) {
        // Without this, Enter in the reason field would press one of the buttons.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(kick_, &QPushButton::clicked, this, [this] { Choose(KickOnly); });
    connect(kickBan_, &QPushButton::clicked, this, [this] { Choose(KickAndBan); });
    connect(ban_, &QPushButton::clicked, this, [this] { Choose(BanOnly); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    reason_->setFocus();
    RestoreFormPlacement(*this, kFormName);
}

KickBanResult TKickBanWin::Execute()
{
    // The dialog may be freed with its owner while it runs.
    const QPointer<TKickBanWin> self(this);
    const int code = exec();
    // The guard is tested first because result_ belongs to the dialog.
    return self && code == QDialog::Accepted ? result_ : KickBanCancelled;
}

int TKickBanWin::MaskKind() const
{
    for (std::size_t i = 0; i < masks_.size(); ++i)
        if (masks_[i]->isChecked())
            return static_cast<int>(i);
    return 0;
}

std::string TKickBanWin::Reason() const
{
    return reason_->text().toUtf8().toStdString();
}

void TKickBanWin::Choose(KickBanResult result)
{
    // Set before accept, which ends the loop Execute is waiting in.
    result_ = result;
    accept();
}

void TKickBanWin::done(int code)
{
    // Both accept and reject end here, so the placement is saved for a cancelled dialog too.
    SaveFormPlacement(*this, kFormName);
    QDialog::done(code);
}
