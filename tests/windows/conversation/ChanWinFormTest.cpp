/*
 * Exercises a channel window from its opening to its close, with the fixture playing the server.
 * Join opens the window, Feed passes in raw server lines, and Sent hands over the lines sent since
 * its last call. A bare Sent() therefore drops what joining produced, so that the next comparison
 * sees just the step under test. Colours, captions, rows and log state are read back from the
 * widgets.
 */
#include "tests/windows/ConversationTestSupport.h"

#include "session/IRCSession.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Server.h"
#include "windows/MySpeedButton.h"
#include "windows/QtColors.h"
#include "windows/frame/WindowBar.h"
#include "windows/view/IRCList.h"

namespace {

using ChanWinForm = ConversationFixture;

QColor InputBase(const TChanWin& chan)
{
    return chan.Input()->palette().color(QPalette::Base);
}

TEST_F(ChanWinForm, OpensOnTheOwnJoin)
{
    TChanWin* chan = Join("#t", "me other");
    ASSERT_NE(chan, nullptr);
    EXPECT_EQ(chan->windowTitle(), QStringLiteral("#t on irc.example"));
    EXPECT_EQ(chan->View()->GetRow(0)->Text(), "You are now talking on #t");
    ASSERT_NE(chan->WindowButton(), nullptr);
    EXPECT_EQ(chan->WindowButton()->Caption(), "#t");
    EXPECT_EQ(Connection().Windows().FindChanWin("#t"), chan->Target());
}

TEST_F(ChanWinForm, InputGreyWhileOutOfTheChannel)
{
    // The colour is compared through the palette's Base role, the background behind the typed
    // text.
    const QColor grey = ToQColor(TChanWin::kDisabledInputColour);
    TChanWin* chan = Join("#t", "me other");
    const QColor normal = InputBase(*chan);
    // If the two colours were equal, the comparisons below would prove nothing.
    ASSERT_NE(normal, grey);

    // The kicked nick is written ME while the own nick is me, so the match has to ignore case.
    Feed(":op!o@h KICK #t ME :out");
    EXPECT_EQ(InputBase(*chan), grey);
    // Rejoining brings the same window back to life, hence the pointer from the first join is
    // still used.
    Feed(":me!me@my.host JOIN #t");
    EXPECT_EQ(InputBase(*chan), normal);

    // A lost connection leaves every channel.
    server->MarkChannelsParted();
    EXPECT_EQ(InputBase(*chan), grey);
}

TEST_F(ChanWinForm, TypedTextAndCommands)
{
    TChanWin* chan = Join("#t", "me other");
    Sent();
    chan->Input()->setText(QStringLiteral("hello all"));
    chan->Input()->Submit(false);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"PRIVMSG #t :hello all"}));
    EXPECT_EQ(LastRow(*chan->View()).second, "hello all");

    chan->Input()->setText(QStringLiteral("/topic new one"));
    chan->Input()->Submit(false);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"TOPIC #t :new one"}));

    // Only the registered flag goes; the text must then end as an error row in the window and not
    // as a line to the server.
    Connection().Session().Flags.Clear(SESSION_REGISTERED);
    chan->Input()->setText(QStringLiteral("lost"));
    chan->Input()->Submit(false);
    EXPECT_EQ(LastRow(*chan->View()).second, "Not connected to the server!");
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(ChanWinForm, ClosingPartsUnlessClosedByTheServer)
{
    TChanWin* chan = Join("#t", "me other");
    Sent();
    chan->parentWidget()->close();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"PART #t :" + Connection().Server().PartMessage()}));
    EXPECT_EQ(Connection().Windows().FindChanWin("#t"), nullptr);

    QPointer<TChanWin> second = Join("#u", "me other");
    Sent();
    Feed(":me!me@my.host PART #u");
    // The server has already taken us out of the channel, so closing the window must not send a
    // second PART.
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(Connection().Windows().FindChanWin("#u"), nullptr);
    EXPECT_FALSE(frame.TaskBar()->Contains(second->WindowButton()));
}

TEST_F(ChanWinForm, ButtonColourOfAnInactiveWindow)
{
    struct Case {
        std::vector<TIRCEvent> kinds;
        std::uint32_t colour;
    };
    const std::vector<Case> table{
        {{EvNormal}, kCaptionRed},
        {{EvHighlight}, kCaptionGreen},
        // Green stays green until the window is activated.
        {{EvHighlight, EvNormal}, kCaptionGreen},
        {{EvNormal, EvHighlight}, kCaptionGreen},
    };
    TChanWin* chan = Join("#t", "me other");
    for (const Case& c : table) {
        // Activation puts the caption back to black, so each row starts alike whatever the
        // previous one left behind.
        Activate(chan);
        EXPECT_EQ(chan->WindowButton()->CaptionColor(), kCaptionBlack);
        // Another window has to be in front, because the red and green captions are for a window
        // that isn't active.
        Activate(server);
        for (const TIRCEvent kind : c.kinds)
            chan->AddMessage("other", "text", kind, true);
        EXPECT_EQ(chan->WindowButton()->CaptionColor(), c.colour);
    }
}

TEST_F(ChanWinForm, LogMenuOpensTheLogWithoutTheChannelPrefix)
{
    TChanWin* chan = Join("#t", "me");
    MenuItem(chan->ChanPopup(), "&Log")->trigger();
    ASSERT_TRUE(chan->Log().IsOpen());
    const std::string expected = Preferences.LogFileName("irc.example", "t");
    const std::string& name = chan->Log().GetFileName();
    // Only the tail is compared, as the name may start with a folder. The min keeps the start from
    // wrapping below zero: a name of 10 characters against an expected 20 starts at 0 and simply
    // fails to match.
    EXPECT_EQ(name.substr(name.size() - std::min(name.size(), expected.size())), expected);
    EXPECT_EQ(LastRow(*chan->View()).second, "Opened log file \"" + chan->Log().GetFileName() + "\"");
    EXPECT_TRUE(MenuItem(chan->ChanPopup(), "&Log")->isChecked());
    // The same item toggles, so the second trigger closes the log.
    MenuItem(chan->ChanPopup(), "&Log")->trigger();
    EXPECT_FALSE(chan->Log().IsOpen());
    EXPECT_EQ(LastRow(*chan->View()).second, "Log closed");
}

}  // namespace
