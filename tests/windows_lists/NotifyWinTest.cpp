/*
 * Drives the notify window through its menu action, its buttons and the modal edit dialog, and
 * compares three places: the rows shown, the live list in Preferences and the list saved in the
 * store. The fixture tests put nicks into Preferences before opening the window, since a nick
 * added to Preferences behind an open window gets no row. NextEdit has to be called before the
 * click that opens the dialog, because the click does not return until the dialog is closed. The
 * last test builds its own frame and watches a nick come online on a running ngircd.
 */
#include "platform/Registry.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows_lists/ListWindowsTestSupport.h"
#include "windows/lists/NotifyWin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

std::vector<std::string> Nicks(const NotifyMgr& notify)
{
    std::vector<std::string> nicks;
    for (std::size_t i = 0; i < notify.Count(); ++i)
        nicks.push_back(notify.Get(i)->Nick);
    return nicks;
}

// Reads through a fresh TPrefs, so the result is what was saved to the store and not what the
// global Preferences holds in memory.
std::vector<std::string> StoredNicks()
{
    TPrefs stored;
    stored.Load();
    return Nicks(stored.GetNotify());
}

QStringList Column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Runs the edit dialog the next click opens with a typed nick, or cancels.
void NextEdit(const QString& nick)
{
    WhenModal<TEditNotifyWin>([nick](TEditNotifyWin& dialog) {
        Type(dialog.Nick, nick);
        dialog.Ok->click();
    });
}

}  // namespace

class NotifyWinFixture : public ListsFixture {
protected:
    TNotifyWin* Open()
    {
        // A window closed earlier is freed by a deferred delete, which is run here before the
        // action is triggered again.
        FreeClosedWindows();
        frame.Actions().notifications->trigger();
        return NotifyWin;
    }
};

TEST_F(NotifyWinFixture, RowsAreSortedAndWrittenBackInThatOrder)
{
    for (const char* nick : {"zed", "Bob", "alice"})
        Preferences.GetNotify().AddNick(nick);
    // zed is added first but shown last, so its "yes" must travel with the nick through the
    // sorting.
    Preferences.GetNotify().SetOnline("zed", true);
    TNotifyWin* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Open(), window) << "one window";
    EXPECT_EQ(Column(window->List, 0), (QStringList{"alice", "Bob", "zed"}));
    EXPECT_EQ(Column(window->List, 1), (QStringList{"no", "no", "yes"}));
    EXPECT_FALSE(window->Edit->isEnabled());
    NextEdit(QStringLiteral("carol"));
    window->Add->click();
    EXPECT_EQ(Column(window->List, 0), (QStringList{"alice", "Bob", "carol", "zed"}));
    // The store has the new order while the window is still open, so adding a nick writes the rows
    // back at once.
    EXPECT_EQ(StoredNicks(), (std::vector<std::string>{"alice", "Bob", "carol", "zed"}));
    // Index 3 is zed in the sorted list alice, Bob, carol, zed.
    EXPECT_TRUE(Preferences.GetNotify().Get(3)->Online) << "online states go back too";
}

TEST_F(NotifyWinFixture, AddRefusesANickEqualWithoutCase)
{
    Preferences.GetNotify().AddNick("Alice");
    TNotifyWin* window = Open();
    NextEdit(QStringLiteral("aLICE"));
    window->Add->click();
    EXPECT_EQ(Column(window->List, 0), QStringList{"Alice"});
    // Blanks only: cancelled. Other blanks: kept as typed.
    NextEdit(QStringLiteral("   "));
    window->Add->click();
    NextEdit(QStringLiteral(" bob "));
    window->Add->click();
    // The nick typed with blanks sorts ahead of Alice because of its leading space.
    EXPECT_EQ(Nicks(Preferences.GetNotify()), (std::vector<std::string>{" bob ", "Alice"}));
}

TEST_F(NotifyWinFixture, EditResetsTheOnlineStateOnlyForANewNick)
{
    Preferences.GetNotify().AddNick("alice");
    Preferences.GetNotify().AddNick("bob");
    Preferences.GetNotify().SetOnline("alice", true);
    Preferences.GetNotify().SetOnline("bob", true);
    TNotifyWin* window = Open();
    window->List->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(window->Edit->isEnabled());
    NextEdit(QStringLiteral("ALICE"));
    window->Edit->click();
    EXPECT_EQ(window->List->topLevelItem(0)->text(1), QStringLiteral("yes")) << "the same nick, case aside";
    // Drops a selection left from the first edit, so that the second one works on row 1 alone.
    window->List->clearSelection();
    window->List->topLevelItem(1)->setSelected(true);
    NextEdit(QStringLiteral("alice"));  // no check for duplicates
    window->Edit->click();
    EXPECT_EQ(Column(window->List, 0), (QStringList{"ALICE", "alice"}));
    // bob was online, but his row now names another nick and starts again at "no"; ALICE keeps the
    // "yes" of alice.
    EXPECT_EQ(Column(window->List, 1), (QStringList{"yes", "no"}));
    EXPECT_EQ(Nicks(Preferences.GetNotify()), (std::vector<std::string>{"ALICE", "alice"}));

    // A report reaches every row of the nick.
    Preferences.GetNotify().SetOnline("Alice", false);
    // The report says "Alice", spelled like neither row, and still turns ALICE from "yes" to "no",
    // so the match ignores case.
    EXPECT_EQ(Column(window->List, 1), (QStringList{"no", "no"}));
    window->List->selectAll();
    window->Delete->click();
    EXPECT_EQ(window->List->topLevelItemCount(), 0);
    EXPECT_FALSE(window->Delete->isEnabled());
    // Deleting is written to the store at once too, with the window still open.
    EXPECT_TRUE(StoredNicks().empty());
}

TEST_F(NotifyWinFixture, TheWindowsRowsAreTheListUntilItCloses)
{
    Preferences.GetNotify().AddNick("alice");
    TNotifyWin* window = Open();
    // Added through a menu meanwhile: not shown, and dropped on closing.
    Preferences.GetNotify().AddNick("menu");
    window->CloseButton->click();
    // The pointer reads null right after the close, with no deferred delete run in between.
    EXPECT_EQ(NotifyWin, nullptr);
    EXPECT_EQ(StoredNicks(), std::vector<std::string>{"alice"});
}

// Builds by hand what ListsFixture would set up, because the poll interval must be in the store
// before Preferences is loaded and the frame needs its own timer setting. The order of the locals
// matters: the temporary home comes before anything that touches the store, and the registrations
// come before the frame.
TEST(NotifyWinOnNgircd, ASecondClientShowsOnlineAfterItConnects)
{
    TempHome home;
    DefaultPreferences preferences;
    RegisteredToolWindows registered;
    {
        // A short poll interval, as a store may hold it.
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(kVelkoRootKey, true));
        registry.WriteInteger("NotifyInterval", 1);
        ASSERT_TRUE(registry.Commit());
    }
    // The defaults are in force at this point, so an interval of 1 can only come from the store.
    Preferences.Load();
    ASSERT_EQ(Preferences.GetNotifyInterval(), 1u);
    NgircdServer irc;
    ASSERT_TRUE(irc.Start());

    SilentQueries queries;
    MainWinSetup setup = QuietSetup(&queries);
    setup.timerMs = 100;
    TMainWin frame(setup);
    frame.show();
    OpenOnTestServer(frame, irc.Port());

    frame.Actions().notifications->trigger();
    TNotifyWin* window = NotifyWin;
    ASSERT_NE(window, nullptr);
    NextEdit(QStringLiteral("friend"));
    window->Add->click();
    ASSERT_EQ(window->List->topLevelItemCount(), 1);
    // With a tick of 100 ms this leaves room for about 15 ticks while friend is not on the server,
    // so a wrong "yes" would show before the second client signs on.
    RunEventLoopFor(1500);
    EXPECT_EQ(window->List->topLevelItem(0)->text(1), QStringLiteral("no"));

    RawIrcClient buddy;
    ASSERT_TRUE(buddy.SignOn(irc.Port(), "friend"));
    // The answer has to come back over the network, so the row is checked repeatedly within a time
    // limit and not just once.
    EXPECT_TRUE(WaitUntil([&] { return window->List->topLevelItem(0)->text(1) == QStringLiteral("yes"); }, 15000));
    // Takes the server windows down before the frame and the server are destroyed, as the
    // destructor of ListsFixture does for the other tests.
    frame.DestroyServerWindows();
}
