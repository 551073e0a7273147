/*
 * Drives private chat windows inside a test frame and checks what the user sees, hears and sends.
 * A window opens either from a server line passed to Feed or through OpenQueryWindow, and is then
 * worked through its menu, its buttons or its input line. The outcome is read from the last row of
 * the view, from the sounds a recording player collected, or from the lines Sent() hands back.
 * Sent() is also called just to drop earlier lines before a step whose output matters.
 */
#include "tests/windows/ConversationTestSupport.h"

#include "session/IRCSession.h"
#include "session/targets/ConnectionWindows.h"
#include "windows/MySpeedButton.h"
#include "windows/frame/WindowBar.h"

#include <QToolBar>

namespace {

using QueryWin = ConversationFixture;

TEST_F(QueryWin, PrivateMessageOpensTheWindow)
{
    // No window for bob is open yet. The nick in front of the ! gives the title, the button
    // caption and the name in the row.
    Feed(":bob!b@h.example PRIVMSG me :hi there");
    TQueryWin* query = Query("bob");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->windowTitle(), QStringLiteral("bob - irc.example"));
    EXPECT_EQ(LastRow(*query->View()), std::pair(std::string("<bob>"), std::string("hi there")));
    ASSERT_NE(query->WindowButton(), nullptr);
    EXPECT_EQ(query->WindowButton()->Caption(), "bob");

    // The same query pointer is used after the nick change, so the open window has to be renamed
    // in place and not replaced by a second one.
    Feed(":bob!b@h.example NICK robert");
    EXPECT_EQ(query->windowTitle(), QStringLiteral("robert - irc.example"));
    EXPECT_EQ(query->WindowButton()->Caption(), "robert");
    EXPECT_EQ(LastRow(*query->View()).second, "bob is now known as robert");
}

TEST_F(QueryWin, QuerySoundThroughThePrintPath)
{
    struct Case {
        TIRCEvent kind;
        bool noSound;
        bool plays;
    };
    // Messages, DCC chat offers and actions play the sound; notices, other DCC events and own
    // messages do not. The fourth row repeats EvMessage with noSound set, to show that the flag
    // wins over the kind.
    const std::vector<Case> table{
        {EvMessage, false, true},  {EvDCCChat, false, true}, {EvAction, false, true},
        {EvMessage, true, false},  {EvNotice, false, false}, {EvDCC, false, false},
        {EvOwnMessage, false, false},
    };
    RecordingPlayer player;
    // The player is expected to record this exact path when a message arrives further down.
    Preferences.GetSounds().Set(SoundQuery, "/sounds/query.wav", true);
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    ASSERT_NE(query, nullptr);
    for (const Case& c : table) {
        // Cleared for each row, so a size of 1 or 0 speaks for this row alone.
        player.played.clear();
        query->AddMessage("bob", "text", c.kind, true, c.noSound);
        EXPECT_EQ(player.played.size(), c.plays ? 1u : 0u) << static_cast<int>(c.kind) << " " << c.noSound;
    }

    // A received message plays it, an own one does not.
    player.played.clear();
    Feed(":bob!b@h PRIVMSG me :ping me");
    EXPECT_EQ(player.played, std::vector<std::string>{"/sounds/query.wav"});
    player.played.clear();
    query->Session().Say("hello");
    EXPECT_EQ(player.played, std::vector<std::string>{});
}

TEST_F(QueryWin, FilteredLineLeavesNoRowNoSound)
{
    RecordingPlayer player;
    // A sound has to be set here: without one the player would stay empty even if the filter did
    // nothing.
    Preferences.GetSounds().Set(SoundQuery, "/sounds/query.wav", true);
    auto filter = std::make_unique<TFilter>();
    filter->Filter = "spam";
    filter->Actions.Set(FilterHide);
    // The preferences take over the filter, so the local pointer is null from here on.
    Preferences.GetFilters().Add(std::move(filter));
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    // Counted after opening, so that rows the window starts with do not matter.
    const int rows = query->View()->RowCount();
    Feed(":bob!b@h PRIVMSG me :buy spam now");
    EXPECT_EQ(query->View()->RowCount(), rows);
    EXPECT_EQ(player.played, std::vector<std::string>{});
}

TEST_F(QueryWin, MenuAndButtonsActOnThePeer)
{
    struct Case {
        std::string item;  // in the pop-up menu
        std::vector<std::string> lines;
    };
    // CTCP requests travel as a PRIVMSG wrapped in \x01 bytes. The literals for FINGER and
    // CLIENTINFO are split because F and C are hex digits: unsplit, \x01F would be read as the
    // single byte 0x1F.
    const std::vector<Case> table{
        {"&Whois", {"WHO bob"}},
        {"&DNS", {"WHO bob"}},
        {"&Ignore", {"WHO bob"}},
        {"C&TCP|&Version", {"PRIVMSG bob :\x01VERSION\x01"}},
        {"C&TCP|&Finger", {"PRIVMSG bob :\x01" "FINGER\x01"}},
        {"C&TCP|&Time", {"PRIVMSG bob :\x01TIME\x01"}},
        {"C&TCP|&Userinfo", {"PRIVMSG bob :\x01USERINFO\x01"}},
        {"C&TCP|&Clientinfo", {"PRIVMSG bob :\x01" "CLIENTINFO\x01"}},
        // Sent at once; without a link, nowhere.
        {"C&TCP|&Ping", {}},
    };
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    // Drops what opening the window may have sent, so that the first row is compared with its own
    // line only.
    Sent();
    for (const Case& c : table) {
        QAction* item = MenuItem(query->Popup(), c.item);
        ASSERT_NE(item, nullptr) << c.item;
        item->trigger();
        EXPECT_EQ(Sent(), c.lines) << c.item;
    }
    MenuItem(query->Popup(), "&Add to notify")->trigger();
    // Stops the test when the list is empty, since entry 0 is read next.
    ASSERT_EQ(Preferences.GetNotify().Count(), 1u);
    EXPECT_EQ(Preferences.GetNotify().Get(0)->Nick, "bob");
}

TEST_F(QueryWin, DccChatOfferWithoutAServerLink)
{
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    Sent();
    // Triggering a checkable action checks it, so the failed offer has to end with the button
    // unchecked again.
    query->DccChatButton()->trigger();
    EXPECT_EQ(LastRow(*query->View()).second, "Cannot create a DCC connection!");
    EXPECT_FALSE(query->DccChatButton()->isChecked());
    EXPECT_FALSE(query->Session().IsDCC());
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(QueryWin, LogButtonOpensAndClosesTheLog)
{
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    query->LogButton()->trigger();
    EXPECT_TRUE(query->Log().IsOpen());
    // The expected row is built from the log's own file name, which keeps the test independent of
    // the folder in use.
    EXPECT_EQ(LastRow(*query->View()).second, "Opened log file \"" + query->Log().GetFileName() + "\"");
    query->LogButton()->trigger();
    EXPECT_FALSE(query->Log().IsOpen());
    EXPECT_EQ(LastRow(*query->View()).second, "Log closed");
}

TEST_F(QueryWin, LogsFromTheStartWithTheSetting)
{
    // Has to be set before the window opens, because the log is expected to be open without a
    // click on its button.
    Preferences.SetLogQueries(true);
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    EXPECT_TRUE(query->Log().IsOpen());
    EXPECT_TRUE(query->LogButton()->isChecked());
}

TEST_F(QueryWin, ClosingTakesItOutOfTheConnection)
{
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    // Shows that the lookup finds the window while it is open; only then does the null result
    // after closing mean something.
    ASSERT_EQ(Connection().Windows().FindQueryWin("bob", false, false), query->Target());
    // The query and its button are still read after this, so closing must leave both alive until
    // the test is done with them.
    query->parentWidget()->close();
    EXPECT_EQ(Connection().Windows().FindQueryWin("bob", false, false), nullptr);
    EXPECT_EQ(frame.TaskBar()->Contains(query->WindowButton()), false);
}

TEST_F(QueryWin, TypedTextWhenNotRegistered)
{
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    // Clearing this one flag is enough to make the session count as not registered; no link has to
    // be dropped.
    Connection().Session().Flags.Clear(SESSION_REGISTERED);
    query->Input()->setText(QStringLiteral("hello"));
    query->Input()->Submit(false);
    EXPECT_EQ(LastRow(*query->View()).second, "Not connected to the server!");
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

}  // namespace
