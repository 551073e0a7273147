#include "windows/conversation/ChanWin.h"

#include "session/IRCSession.h"
#include "session/ServerConnection.h"
#include "session/channel/ChannelModel.h"
#include "settings/Prefs.h"
#include "windows/conversation/ChanWinDialogs.h"
#include "windows/conversation/ServerWin.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

// The hint of each letter's button.
const char* ModeHint(char letter)
{
    switch (letter) {
    case 'n': return "No external messages";
    case 's': return "Secret";
    case 'm': return "Moderated";
    case 't': return "Topic protection";
    case 'a': return "Anonymous ops";
    case 'l': return "Limit users";
    case 'k': return "Keyword";
    case 'i': return "Invite only";
    case 'r': return "Reop";
    case 'q': return "Quiet";
    case 'p': return "Private";
    default: return "";
    }
}

}  // namespace

ChannelDialogs& RegisteredChannelDialogs()
{
    static ChannelDialogs dialogs;
    return dialogs;
}

void TChanWin::BuildModeButtons()
{
    auto* row = new QHBoxLayout(panelModes_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QFont bold = font();
    bold.setBold(true);
    for (std::size_t i = 0; i < kModeLetters.size(); ++i) {
        const char letter = kModeLetters[i];
        auto* button = new QToolButton(panelModes_);
        button->setText(QString(QChar(letter)));
        button->setToolTip(QString::fromLatin1(ModeHint(letter)));
        button->setStatusTip(button->toolTip());
        button->setFont(bold);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Only a click sends: setting the state from the server's modes does not.
        connect(button, &QToolButton::clicked, this, [this, letter] { ModeButtonClick(letter); });
        row->addWidget(button);
        modeButtons_[i] = button;
    }
}

QToolButton* TChanWin::ModeButton(char letter) const
{
    const std::size_t i = kModeLetters.find(letter);
    return i == std::string_view::npos ? nullptr : Built().modeButtons_[i];
}

void TChanWin::LayoutModeButtons()
{
    if (!panelModes_)
        return;
    const std::string& allowed = server_.Connection().Session().ChanModes;
    for (std::size_t i = 0; i < kModeLetters.size(); ++i)
        modeButtons_[i]->setVisible(allowed.find(kModeLetters[i]) != std::string::npos);
    panelModes_->setVisible(Preferences.GetShowModes());
}

void TChanWin::ModesChanged()
{
    if (!panelModes_)
        return;
    for (std::size_t i = 0; i < kModeLetters.size(); ++i)
        modeButtons_[i]->setChecked(model_->Data.Modes.IsSet(ChannelModeBit(kModeLetters[i])));
}

void TChanWin::ModeButtonClick(char letter)
{
    const QToolButton* button = ModeButton(letter);
    if (!button || !model_->ModeButtonClicked(letter, button->isChecked()))
        return;
    const QPointer<TChanWin> self(this);
    ShowProperties();
    // Pressed here, the mode is only set through the dialog.
    if (self)
        ModesChanged();
}

void TChanWin::ShowProperties()
{
    if (const auto& properties = RegisteredChannelDialogs().channelProperties)
        properties(*this);
}
