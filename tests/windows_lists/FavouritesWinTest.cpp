/*
 * Drives the favourites window through its menu command, buttons and double-clicks, then checks
 * the queued JOIN lines and the saved preferences. The window edits rows of its own: they are
 * filled from the global Preferences when it opens and replace the stored list when it joins or
 * closes. The FavouritesWin pointer is null whenever no window is open, so tests read it to see
 * whether one closed. Most server windows here are only marked as signed on; the last test signs
 * on to a real ngircd.
 */
#include "session/ServerConnection.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"
#include "tests/support/RawIrcWatch.h"
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows_lists/ListWindowsTestSupport.h"
#include "windows/conversation/ChanWin.h"
#include "windows/lists/FavouritesWin.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Changes the Preferences in memory and does not call Save. To appear as a row, an entry has to be
// added before the window opens.
void AddFavourite(const char* channel, const char* key = "", const char* description = "")
{
    auto favourite = std::make_unique<TFavourite>();
    favourite->Channel = channel;
    favourite->Password = key;
    favourite->Description = description;
    Preferences.GetFavourites().Add(std::move(favourite));
}

// Loads a second TPrefs, so the result is what was really saved and not what the global
// Preferences hold in memory.
std::vector<std::string> StoredChannels()
{
    TPrefs stored;
    stored.Load();
    std::vector<std::string> channels;
    for (std::size_t i = 0; i < stored.GetFavourites().Count(); ++i)
        channels.push_back(stored.GetFavourites().Get(i)->Channel);
    return channels;
}

}  // namespace

class FavouritesWinFixture : public ListsFixture {
protected:
    // A server window that looks signed on without any traffic: host, nick and the registered flag
    // are set by hand. The nick "me" matters to tests that feed in lines about our own user.
    TServerWin* Server(const std::string& host)
    {
        TServerWin* server = frame.OpenServerWindow(ServerSettings(host));
        server->Connection().Session().ServerHost = host;
        server->Connection().Session().Nick = "me";
        server->Connection().Session().Flags.Set(SESSION_REGISTERED);
        return server;
    }

    // The menu command with a window active (or none).
    TFavouritesWin* Open(TServerWin* active = nullptr)
    {
        FreeClosedWindows();
        if (active)
            Activate(active);
        frame.Actions().favourites->trigger();
        return FavouritesWin;
    }

    // Opening a connection may queue other lines, so only those that begin with JOIN are kept.
    // rfind with position 0 matches at the start alone: "PRIVMSG #a :JOIN" would not count.
    static std::vector<std::string> Queued(TServerWin* server)
    {
        const std::vector<std::string> queue = server->Connection().Queue().Lines();
        std::vector<std::string> joins;
        for (const std::string& line : queue)
            if (line.rfind("JOIN", 0) == 0)
                joins.push_back(line);
        return joins;
    }

    // The list allows several selected rows, so the old selection has to be cleared first.
    static void SelectOnly(TFavouritesWin* window, int row)
    {
        window->List->clearSelection();
        window->List->topLevelItem(row)->setSelected(true);
    }
};

TEST_F(FavouritesWinFixture, JoinQueuesTheChannelWithItsKeyAndCloses)
{
    AddFavourite("#k", "secret");
    AddFavourite("#open");
    TServerWin* server = Server("irc.example");
    TFavouritesWin* window = Open(server);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), server) << "it belongs to the connection";
    EXPECT_EQ(window->Host(), "irc.example");
    EXPECT_TRUE(window->Join->isEnabled()) << "a host: Join at once";
    SelectOnly(window, 0);
    window->Join->click();
    EXPECT_EQ(FavouritesWin, nullptr);
    // Join closed the first window, so the double-click needs a new one. The favourite without a
    // key must give a bare "JOIN #open", with nothing after the channel.
    window = Open(server);
    SelectOnly(window, 1);
    window->ListDblClick();
    EXPECT_EQ(Queued(server), (std::vector<std::string>{"JOIN #k secret", "JOIN #open"}));
    EXPECT_EQ(FavouritesWin, nullptr);
}

TEST_F(FavouritesWinFixture, WithoutAConnectionJoinSendsNothing)
{
    AddFavourite("#chan");
    TFavouritesWin* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &frame);
    EXPECT_TRUE(window->Host().empty());
    EXPECT_FALSE(window->Join->isEnabled());
    bool edited = false;
    // Set up before the double-click, because the modal dialog holds up the test until something
    // closes it.
    WhenModal<TFavWin>([&edited](TFavWin& dialog) {
        edited = true;
        dialog.Cancel->click();
    });
    SelectOnly(window, 0);
    EXPECT_TRUE(window->Join->isEnabled()) << "any selected row enables it";
    // Selecting the row has just enabled Join; setting an empty host disables it again, and that
    // turns the double-click into an edit.
    window->SetServer("");
    window->ListDblClick();
    EXPECT_TRUE(edited) << "Join disabled: a double-click edits";
    // Called directly because click() does nothing on a disabled button.
    window->JoinClick();
    EXPECT_EQ(FavouritesWin, nullptr) << "closed all the same";
}

TEST_F(FavouritesWinFixture, TheMenuRebindsTheOpenWindow)
{
    TServerWin* first = Server("irc.one.example");
    TServerWin* second = Server("irc.two.example");
    TFavouritesWin* window = Open(first);
    // The command reuses the open window and only points it at the server that is active now.
    EXPECT_EQ(Open(second), window);
    EXPECT_EQ(window->Host(), "irc.two.example");
    EXPECT_EQ(window->parentWidget(), first) << "the host changes, not the owner";
    AddFavourite("#late");  // added while open: the rows stay the window's
    window->Add->setFocus();
    WhenModal<TFavWin>([](TFavWin& dialog) {
        Type(dialog.Channel, QStringLiteral("#x"));
        dialog.Ok->click();
    });
    window->Add->click();
    // Row 0 is #x: #late went into the Preferences after the rows were filled and never became
    // one.
    SelectOnly(window, 0);
    window->Join->click();
    EXPECT_EQ(Queued(second), std::vector<std::string>{"JOIN #x"});
    EXPECT_TRUE(Queued(first).empty());
    // The rows replace the stored list as a whole and are not merged into it, so #late is absent
    // here.
    EXPECT_EQ(StoredChannels(), std::vector<std::string>{"#x"}) << "joining writes back too";
}

TEST_F(FavouritesWinFixture, ClosingWritesBackRowsAndTheConnectBox)
{
    AddFavourite("#a");
    AddFavourite("#b");
    AddFavourite("#c");
    Preferences.SetShowOnConnect(true);
    TFavouritesWin* window = Open();
    EXPECT_TRUE(window->ShowOnConnect->isChecked());
    EXPECT_FALSE(window->Edit->isEnabled());
    window->List->topLevelItem(0)->setSelected(true);
    window->List->topLevelItem(2)->setSelected(true);
    // Delete takes all selected rows, here 0 and 2. That leaves #b alone as the new row 0 with
    // nothing selected, so the button goes grey.
    window->Delete->click();
    EXPECT_FALSE(window->Delete->isEnabled());
    window->List->topLevelItem(0)->setSelected(true);
    WhenModal<TFavWin>([](TFavWin& dialog) {
        EXPECT_EQ(dialog.Channel->text(), QStringLiteral("#b"));
        EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
        Type(dialog.Description, QStringLiteral("bee"));
        Type(dialog.Password, QStringLiteral("hive"));
        dialog.Ok->click();
    });
    window->Edit->click();
    EXPECT_EQ(window->List->topLevelItem(0)->text(1), QStringLiteral("bee"));
    // The box was checked from the preference, so one click clears it. The preference itself
    // follows when the window closes.
    window->ShowOnConnect->click();
    window->CloseButton->click();
    EXPECT_EQ(StoredChannels(), std::vector<std::string>{"#b"});
    EXPECT_FALSE(Preferences.GetShowOnConnect());
    // StoredChannels gives only names, so the key typed in the dialog needs a load of its own.
    TPrefs stored;
    stored.Load();
    EXPECT_EQ(stored.GetFavourites().Get(0)->Password, "hive");

    // The next welcome opens nothing; with the box set it opens the window.
    FreeClosedWindows();
    TServerWin* server = Server("irc.example");
    server->Link().HandleLine(":irc.example 001 me :Welcome");
    EXPECT_EQ(FavouritesWin, nullptr);
    // The preference is read at each welcome: the same connection, welcomed again, now opens the
    // window.
    Preferences.SetShowOnConnect(true);
    server->Link().HandleLine(":irc.example 001 me :Welcome");
    ASSERT_NE(FavouritesWin, nullptr);
    EXPECT_EQ(FavouritesWin->parentWidget(), server);
}

TEST_F(FavouritesWinFixture, AddToFavoritesPrefillsOnlyWithoutTheWindow)
{
    TServerWin* server = Server("irc.example");
    server->Connection().Session().Network = "TestNet";
    // A JOIN from our own nick is what creates the channel window; the loop below then picks the
    // first one.
    server->Link().HandleLine(":me!me@my.host JOIN #chan");
    TChanWin* chan = nullptr;
    for (TConversationWin* window : server->Conversations())
        chan = chan ? chan : qobject_cast<TChanWin*>(window);
    ASSERT_NE(chan, nullptr);

    // With no favourites window open, the command fills the dialog from the channel and its
    // network, and OK saves the entry at once.
    WhenModal<TFavWin>([](TFavWin& dialog) {
        EXPECT_EQ(dialog.Channel->text(), QStringLiteral("#chan"));
        EXPECT_EQ(dialog.Network->text(), QStringLiteral("TestNet"));
        dialog.Ok->click();
    });
    chan->AddToFavouritesClick();
    EXPECT_EQ(StoredChannels(), std::vector<std::string>{"#chan"});

    TFavouritesWin* window = Open(server);
    WhenModal<TFavWin>([](TFavWin& dialog) {
        EXPECT_TRUE(dialog.Channel->text().isEmpty()) << "the window's own Add";
        Type(dialog.Channel, QStringLiteral("#typed"));
        dialog.Ok->click();
    });
    // With the window open, the same command goes through that window's Add: the dialog starts
    // blank and the result becomes row 1, after #chan. The Preferences keep their single entry
    // until the window closes.
    chan->AddToFavouritesClick();
    ASSERT_EQ(window->List->topLevelItemCount(), 2);
    EXPECT_EQ(window->List->topLevelItem(1)->text(0), QStringLiteral("#typed"));
    EXPECT_EQ(Preferences.GetFavourites().Count(), 1u) << "written back when the window closes";
    window->CloseButtonClick();
    EXPECT_EQ(StoredChannels(), (std::vector<std::string>{"#chan", "#typed"}));
}

TEST_F(FavouritesWinFixture, AWindowGoesWithItsServerWindowWritingNothing)
{
    AddFavourite("#kept");
    TServerWin* server = Server("irc.example");
    TFavouritesWin* window = Open(server);
    window->List->topLevelItem(0)->setSelected(true);
    window->Delete->click();
    // The server window sits in a subwindow, and closing that takes the favourites window, its
    // child, along. This is not the window's own close, so the deleted row must not reach the
    // Preferences.
    server->parentWidget()->close();
    FreeClosedWindows();
    EXPECT_EQ(FavouritesWin, nullptr);
    EXPECT_EQ(Preferences.GetFavourites().Count(), 1u);
    window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &frame);
    // The row is back because the new window fills itself from the untouched Preferences.
    EXPECT_EQ(window->List->topLevelItemCount(), 1);
}

TEST(FavouritesWinOnNgircd, AFavouriteWithItsKeyJoinsAKeyedChannel)
{
    TempHome home;
    DefaultPreferences preferences;
    RegisteredToolWindows registered;
    NgircdServer irc;
    ASSERT_TRUE(irc.Start());
    RawIrcClient op;
    ASSERT_TRUE(op.SignOn(irc.Port(), "keeper"));
    ASSERT_TRUE(op.Join("#k"));
    ASSERT_TRUE(op.Send("MODE #k +k sesame"));
    // The key must be in force before the frame's client tries to join, or the join would succeed
    // without it and prove nothing.
    ASSERT_TRUE(op.WaitFor("MODE #k +k"));

    SilentQueries queries;
    TMainWin frame(QuietSetup(&queries));
    frame.show();
    AddFavourite("#k", "sesame");
    TServerWin* server = OpenOnTestServer(frame, irc.Port());
    ASSERT_TRUE(WaitUntil([&] { return server->Connection().Session().Flags.IsSet(SESSION_REGISTERED); }, 10000));

    Activate(server);
    frame.Actions().favourites->trigger();
    TFavouritesWin* window = FavouritesWin;
    ASSERT_NE(window, nullptr);
    window->List->topLevelItem(0)->setSelected(true);
    window->Join->click();
    std::vector<std::string> seen;
    // The server relays a JOIN to channel members only once it has accepted it, so the operator
    // seeing it proves that the right key was sent.
    EXPECT_TRUE(SeesWhileLooping(op, ":velkotest!", seen)) << testing::PrintToString(seen);
    EXPECT_NE(seen.back().find("JOIN :#k"), std::string::npos);
    frame.DestroyServerWindows();
}
