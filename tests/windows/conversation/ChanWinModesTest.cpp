/*
 * Follows the strip of mode buttons in both directions. The letters of the 004 reply decide which
 * buttons are shown, 324 and MODE lines set them, and clicks send MODE lines. A click shows at
 * once, before the server has answered, so the strip can differ from the channel's modes until a
 * reply or a refusal settles it. Results are read as strings of letters in layout order.
 */
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/ChanWinDialogs.h"

#include "windows/conversation/ModeStrip.h"

#include <QAccessible>

namespace {

using ChanWinModes = ConversationFixture;

// The letters whose buttons are not hidden, in layout order.
std::string ShownButtons(const TChanWin& chan)
{
    // Walks kModeLetters and not the server's list, so the reply's order has no influence: "lnt"
    // comes out as "ntl".
    std::string shown;
    for (const char letter : TChanWin::kModeLetters)
        if (chan.PanelModes()->IsShown(letter))
            shown += letter;
    return shown;
}

// A left click in the middle of the letter's button.
void ClickButton(TChanWin& chan, char letter)
{
    ModeStrip* strip = chan.PanelModes();
    // LetterRect is in the strip's own coordinates, which is what the mouse helpers get together
    // with the strip.
    const QPoint at = strip->LetterRect(letter).center();
    Press(strip, at);
    Release(strip, at);
}

std::string PressedButtons(const TChanWin& chan)
{
    std::string pressed;
    for (const char letter : TChanWin::kModeLetters)
        if (chan.PanelModes()->IsChecked(letter))
            pressed += letter;
    return pressed;
}

TEST_F(ChanWinModes, ButtonsTheServersLettersAllow)
{
    struct Case {
        std::string letters;  // of the 004 reply
        std::string shown;
    };
    // Letters without a button, such as b or e in the first row, are simply passed over.
    const std::vector<Case> table{
        // ngircd: no "p".
        {"abehiIklmMnoOPqQrRstvVz", "nstmiraqlk"},
        {"imnpst", "nstmip"},
        // Without "k", "l" still has its button.
        {"lnt", "ntl"},
        {"", ""},
    };
    int n = 0;
    for (const Case& c : table) {
        Feed(":srv 004 me irc.example 1.0 iow " + c.letters);
        // A new channel for each row, joined after the 004 line so that the window is built with
        // those letters.
        TChanWin* chan = Join("#m" + std::to_string(n++), "me");
        ASSERT_NE(chan, nullptr);
        EXPECT_EQ(ShownButtons(*chan), c.shown) << c.letters;
        // The panel itself stays visible even when no letter has a button.
        EXPECT_FALSE(chan->PanelModes()->isHidden());
    }
}

TEST_F(ChanWinModes, PanelHiddenWithoutTheSetting)
{
    Preferences.SetShowModes(false);
    TChanWin* chan = Join("#t", "me");
    EXPECT_TRUE(chan->PanelModes()->isHidden());
    Preferences.SetShowModes(true);
    // An open window takes up the changed setting only through this call.
    chan->ApplySettings();
    EXPECT_FALSE(chan->PanelModes()->isHidden());
}

TEST_F(ChanWinModes, ServerModesSetTheButtonsWithoutSending)
{
    TChanWin* chan = Join("#t", "@me");
    Sent();
    Feed(":srv 324 me #t +tnk secret");
    EXPECT_EQ(PressedButtons(*chan), "ntk");
    // Only the named letters move: from "ntk", t goes and m comes, while n and k stay.
    Feed(":op!o@h MODE #t -t+m");
    EXPECT_EQ(PressedButtons(*chan), "nmk");
    // Buttons set on the server's behalf must not act like clicks, or each mode change would be
    // sent back.
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(ChanWinModes, ClicksSendModeLines)
{
    struct Case {
        char letter;
        std::vector<std::string> lines;
        std::string pressedAfter;
    };
    int propertiesShown = 0;
    // Stands in for the properties dialog and just counts, so nothing opens during the test.
    RegisteredChannelDialogs().channelProperties = [&](TChanWin&) { ++propertiesShown; };
    // The channel is +nk secret; each click toggles one button.
    const std::vector<Case> table{
        {'n', {"MODE #t -n"}, "k"},
        {'n', {"MODE #t +n"}, "nk"},
        {'s', {"MODE #t +s"}, "nsk"},
        // Releasing k sends the key; pressing k or l only opens the
        // properties, after which the buttons show the channel's modes again.
        {'k', {"MODE #t -k secret"}, "ns"},
        {'k', {}, "nk"},
        {'l', {}, "nk"},
    };
    Feed(":srv 004 me irc.example 1.0 iow " + std::string(TChanWin::kModeLetters));
    TChanWin* chan = Join("#t", "@me");
    Feed(":srv 324 me #t +nk secret");
    Sent();
    for (const Case& c : table) {
        ClickButton(*chan, c.letter);
        EXPECT_EQ(Sent(), c.lines) << c.letter;
        // The server never answers here.
        EXPECT_EQ(PressedButtons(*chan), c.pressedAfter) << c.letter;
    }
    // The second click on k and the click on l; releasing k doesn't ask for the dialog.
    EXPECT_EQ(propertiesShown, 2);
    // The hook refers to a local counter and must not outlive this test.
    RegisteredChannelDialogs().channelProperties = {};
}

TEST_F(ChanWinModes, AnErrorReplyToAClickShowsTheChannelsModesAgain)
{
    // A refusal counts if it names this channel or, as with 472, the mode letter alone. Another
    // channel's 482 or an unrelated 401 leaves the click standing.
    const struct {
        const char* reply;
        bool refused;  // the buttons show the channel's modes again
    } cases[] = {
        {":srv 482 me #t :You're not channel operator", true},
        {":srv 467 me #t :Channel key already set", true},
        {":srv 472 me m :is unknown mode char to me", true},
        {":srv 477 me #t :You need a registered nick", true},
        {":srv 482 me #other :You're not channel operator", false},
        {":srv 401 me nobody :No such nick/channel", false},
    };
    Feed(":srv 004 me irc.example 1.0 iow imnpst");
    TChanWin* chan = Join("#t", "me");
    for (const auto& c : cases) {
        // Puts the strip back to "nt", because a click that wasn't refused is still pressed from
        // the row before.
        Feed(":srv 324 me #t +nt");
        const std::string modes = PressedButtons(*chan);
        ClickButton(*chan, 'm');
        const std::string clicked = PressedButtons(*chan);
        // The click must have changed something, or the last check couldn't tell the two outcomes
        // apart. Here "nt" becomes "ntm".
        ASSERT_NE(clicked, modes) << c.reply;
        Feed(c.reply);
        EXPECT_EQ(PressedButtons(*chan), c.refused ? modes : clicked) << c.reply;
    }
}

TEST_F(ChanWinModes, ReleasingKAfterTheServersStarKey)
{
    Feed(":srv 004 me irc.example 1.0 iow k");
    TChanWin* chan = Join("#t", "@me");
    Feed(":srv 324 me #t +k pw");
    Feed(":me!me@my.host MODE #t -k *");
    // The server now reports the key as a star, which replaces the known "pw". Releasing k
    // therefore has to send the star.
    Feed(":me!me@my.host MODE #t +k *");
    Sent();
    ClickButton(*chan, 'k');
    EXPECT_EQ(Sent(), (std::vector<std::string>{"MODE #t -k *"}));
}

TEST_F(ChanWinModes, APressMovedOffTheButtonSendsNothing)
{
    TChanWin* chan = Join("#t", "@me");
    Sent();
    ModeStrip* strip = chan->PanelModes();
    Press(strip, strip->LetterRect('n').center());
    // The press starts on n and ends on s; neither button may toggle.
    MoveWithButton(strip, strip->LetterRect('s').center());
    Release(strip, strip->LetterRect('s').center());
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(PressedButtons(*chan), "");
}

TEST_F(ChanWinModes, ScreenReadersSeeEachShownButtonAsCheckable)
{
    Feed(":srv 004 me irc.example 1.0 iow imnpst");
    TChanWin* chan = Join("#t", "@me");
    Feed(":srv 324 me #t +m");
    Sent();
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(chan->PanelModes());
    ASSERT_NE(strip, nullptr);
    std::string names;
    std::string checked;
    for (int i = 0; i < strip->childCount(); ++i) {
        QAccessibleInterface* button = strip->child(i);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->state().checkable);
        // Child and index must agree both ways, and hidden letters take no index: six shown
        // buttons give six children.
        EXPECT_EQ(strip->indexOfChild(button), i);
        names += button->text(QAccessible::Name).toStdString();
        if (button->state().checked)
            checked += button->text(QAccessible::Name).toStdString();
    }
    EXPECT_EQ(names, "nstmip");
    EXPECT_EQ(checked, "m");
    // Index 1 is s, the second letter in "nstmip".
    QAccessibleInterface* secret = strip->child(1);
    EXPECT_EQ(secret->text(QAccessible::Description).toStdString(), "Secret");
    // Only the sizes can be compared, since an accessible rectangle is in screen coordinates and
    // LetterRect is relative to the strip.
    EXPECT_EQ(secret->rect().size(), chan->PanelModes()->LetterRect('s').size());
    // Has to take the same path as a mouse click: the line is sent and the button shows as checked
    // without waiting for an answer.
    secret->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(Sent(), (std::vector<std::string>{"MODE #t +s"}));
    EXPECT_TRUE(secret->state().checked);
}

}  // namespace
