/*
 * Runs the mode buttons beside a channel's topic and opens the channel's properties. The model
 * holds the true modes: ModesChanged copies them to the buttons, and a click goes the other way
 * through the model, which decides whether the dialog must follow. BuildModeButtons comes first;
 * until then layout and refresh return at once.
 */
#include "windows/conversation/ChanWin.h"

#include "session/IRCSession.h"
#include "session/ServerConnection.h"
#include "session/channel/ChannelModel.h"
#include "settings/Prefs.h"
#include "windows/conversation/ChanWinDialogs.h"
#include "windows/conversation/ModeStrip.h"
#include "windows/conversation/ServerWin.h"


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

// One set of dialogs for the whole program, made empty at the first call. It is returned by
// reference, so what is registered through it is seen by later callers.
ChannelDialogs& RegisteredChannelDialogs()
{
    static ChannelDialogs dialogs;
    return dialogs;
}

void TChanWin::BuildModeButtons()
{
    panelModes_ = new ModeStrip(panelTopic_);
    QFont bold = font();
    bold.setBold(true);
    panelModes_->setFont(bold);
    for (const char letter : kModeLetters)
        panelModes_->AddLetter(letter, QString::fromLatin1(ModeHint(letter)));
    // Only a click sends: setting the state from the server's modes does not.
    connect(panelModes_, &ModeStrip::Clicked, this, &TChanWin::ModeButtonClick);
}

void TChanWin::LayoutModeButtons()
{
    if (!panelModes_)
        return;
    // A button shows only if the server's channel modes contain its letter: with "ntk" just n, t
    // and k can appear. The preference then hides or shows the strip as a whole.
    const std::string& allowed = server_.Connection().Session().ChanModes;
    for (const char letter : kModeLetters)
        panelModes_->SetShown(letter, allowed.find(letter) != std::string::npos);
    panelModes_->setVisible(Preferences.GetShowModes());
}

void TChanWin::ModesChanged()
{
    if (!panelModes_)
        return;
    for (const char letter : kModeLetters)
        panelModes_->SetChecked(letter, model_->Data.Modes.IsSet(ChannelModeBit(letter)));
}

void TChanWin::ModeButtonClick(char letter, bool checked)
{
    // False from the model means that nothing is left to do here. True sends the user to the
    // properties dialog.
    if (!model_->ModeButtonClicked(letter, checked))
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
