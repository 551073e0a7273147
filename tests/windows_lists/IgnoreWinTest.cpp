/*
 * Works the ignore window's edit, event boxes and buttons, and checks both its rows and what is
 * saved. Each row holds a copy of an entry; selecting it loads the edit and the boxes, and changes
 * to those go back into the selected copy. OK writes the copies to the global Preferences and
 * Cancel drops them, while an entry added to the Preferences elsewhere shows up in the open
 * window. The last test checks against a real ngircd that a saved entry hides a sender's messages.
 */
#include "irc/HostMask.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"
#include "tests/support/RawIrcWatch.h"
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows_lists/ListWindowsTestSupport.h"
#include "windows/lists/IgnoreWin.h"
#include "windows/options/OptionsWin.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

std::unique_ptr<TIgnore> Entry(const char* mask, std::uint32_t events, bool exclude = false)
{
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask(mask);
    entry->SetEvents(events);
    entry->SetExclude(exclude);
    return entry;
}

// Reads the saved preferences into a fresh object, so changes that exist only in memory do not
// show.
std::vector<std::string> StoredMasks()
{
    TPrefs stored;
    stored.Load();
    std::vector<std::string> masks;
    for (std::size_t i = 0; i < stored.GetIgnore().Count(); ++i)
        masks.push_back(stored.GetIgnore().Get(i)->Mask);
    return masks;
}

}  // namespace

class IgnoreWinFixture : public ListsFixture {
protected:
    TIgnoreWin* Open()
    {
        FreeClosedWindows();
        frame.Actions().ignoreList->trigger();
        return IgnoreWin;
    }
    static void Select(TIgnoreWin* window, int row) { window->List->setCurrentItem(window->List->topLevelItem(row)); }
};

TEST_F(IgnoreWinFixture, OneWindowFromTheMenu)
{
    EXPECT_TRUE(frame.Actions().ignoreList->isEnabled());
    TIgnoreWin* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ignore list"));
    // A second trigger while the window is open gives the same window, not another one.
    EXPECT_EQ(Open(), window);
    window->CancelClick();
    EXPECT_EQ(IgnoreWin, nullptr);
}

TEST_F(IgnoreWinFixture, MaskEditRenamesTheSelectedRowOnly)
{
    Preferences.GetIgnore().Add(Entry("*!*@one", IgnoreChannel));
    TIgnoreWin* window = Open();
    EXPECT_FALSE(window->Add->isEnabled());
    EXPECT_FALSE(window->Remove->isEnabled());
    Type(window->Mask, QStringLiteral("*!*@new"));
    EXPECT_TRUE(window->Add->isEnabled()) << "no row: typing only enables Add";
    EXPECT_EQ(window->List->topLevelItem(0)->text(0), QStringLiteral("*!*@one"));

    Select(window, 0);
    EXPECT_EQ(window->Mask->text(), QStringLiteral("*!*@one")) << "filled from the row";
    EXPECT_TRUE(window->Events[0]->isChecked());
    EXPECT_TRUE(window->Remove->isEnabled());
    // Loading a row sets the edit's text from code. That must not count as typing, or selecting a
    // row could write to an entry.
    EXPECT_EQ(TIgnoreWin::EntryOf(window->List->topLevelItem(0))->Mask, "*!*@one") << "filling renames nothing";
    Type(window->Mask, QStringLiteral("*!*@two"));
    EXPECT_EQ(window->List->topLevelItem(0)->text(0), QStringLiteral("*!*@two"));
    EXPECT_EQ(TIgnoreWin::EntryOf(window->List->topLevelItem(0))->Mask, "*!*@two");
}

TEST_F(IgnoreWinFixture, BoxesWriteTheWholeWordOfTheSelectedEntry)
{
    // The first entry has a bit without a box. A click rebuilds the word from the boxes alone, so
    // VideoChat | CTCP plus a click on channel becomes Channel | CTCP.
    Preferences.GetIgnore().Add(Entry("*!*@video", IgnoreVideoChat | IgnoreCTCP));
    Preferences.GetIgnore().Add(Entry("*!*@exempt", IgnoreCodes, true));
    TIgnoreWin* window = Open();
    Select(window, 1);
    EXPECT_TRUE(window->Exclude->isChecked());
    EXPECT_TRUE(window->Events[9]->isChecked()) << "the codes box";
    // Going from the exempt row to this one unchecks Exclude while loading, and that change must
    // not be written into the row just left.
    Select(window, 0);
    EXPECT_FALSE(window->Exclude->isChecked());
    EXPECT_EQ(TIgnoreWin::EntryOf(window->List->topLevelItem(1))->Exclude, true) << "the loading guard held";
    window->Events[0]->click();  // channel messages
    EXPECT_EQ(TIgnoreWin::EntryOf(window->List->topLevelItem(0))->Events.Value(), IgnoreChannel | IgnoreCTCP)
        << "the video-chat bit has no box and goes";

    // Add takes the edit and the boxes as they are.
    window->List->clearSelection();
    Type(window->Mask, QStringLiteral("*!*@added"));
    // Exclude was cleared by loading row 0, so one click sets it. With no row selected, the click
    // changes no existing entry.
    window->Exclude->click();
    window->Add->click();
    ASSERT_EQ(window->List->topLevelItemCount(), 3);
    const TIgnore* added = TIgnoreWin::EntryOf(window->List->topLevelItem(2));
    EXPECT_EQ(added->Mask, "*!*@added");
    EXPECT_TRUE(added->Exclude);
    // Clearing the selection left the event boxes as row 0 had them, so the new entry gets the
    // same word.
    EXPECT_EQ(added->Events.Value(), IgnoreChannel | IgnoreCTCP);
}

TEST_F(IgnoreWinFixture, OkWritesBackAndCancelDropsTheChanges)
{
    Preferences.GetIgnore().Add(Entry("*!*@one", IgnoreChannel));
    // Saved first because the check after Cancel reads from disk, where the entry would otherwise
    // be missing.
    Preferences.Save();
    TIgnoreWin* window = Open();
    Select(window, 0);
    window->Remove->click();
    window->Enabled->click();
    window->CancelClick();
    EXPECT_EQ(StoredMasks(), std::vector<std::string>{"*!*@one"});
    EXPECT_TRUE(Preferences.GetIgnore().IsEnabled());

    window = Open();
    ASSERT_EQ(window->List->topLevelItemCount(), 1);
    // With a row selected, typing would rename *!*@one; clearing the selection makes the text a
    // new mask for Add.
    window->List->clearSelection();
    Type(window->Mask, QStringLiteral("*!*@two"));
    window->Add->click();
    window->Enabled->click();
    window->Ok->click();
    EXPECT_EQ(IgnoreWin, nullptr);
    EXPECT_EQ(StoredMasks(), (std::vector<std::string>{"*!*@one", "*!*@two"}));
    EXPECT_FALSE(Preferences.GetIgnore().IsEnabled());
    // The window is closed but not yet freed, so it can still be read. Entries added to the
    // Preferences reach an open window, and OK's own write must not come back as extra rows.
    EXPECT_EQ(window->List->topLevelItemCount(), 2) << "nothing echoed into the closed window";
}

TEST_F(IgnoreWinFixture, EntriesAddedElsewhereShowAtOnce)
{
    TIgnoreWin* window = Open();
    // As the WHO reply after /IGNORE adds one.
    Preferences.GetIgnore().Add(Entry("*!user@*.example", IgnoreChannel));
    ASSERT_EQ(window->List->topLevelItemCount(), 1);
    EXPECT_EQ(window->List->topLevelItem(0)->text(0), QStringLiteral("*!user@*.example"));
    // Different pointers mean that edits in the window cannot touch the live entry before OK.
    EXPECT_NE(TIgnoreWin::EntryOf(window->List->topLevelItem(0)), Preferences.GetIgnore().Get(0)) << "a copy";
}

TEST_F(IgnoreWinFixture, TheOptionsDialogLeavesTheRowsAlone)
{
    Preferences.GetIgnore().Add(Entry("*!*@one", IgnoreChannel));
    TIgnoreWin* window = Open();
    Select(window, 0);
    // This rename exists only in the window's copy. OK in the options dialog must neither reload
    // the rows nor lose it, and the window's own OK still saves it.
    Type(window->Mask, QStringLiteral("*!*@edited"));
    frame.Actions().options->trigger();
    ASSERT_NE(OptionsWin, nullptr);
    OptionsWin->OkClick();
    ASSERT_EQ(window->List->topLevelItemCount(), 1);
    EXPECT_EQ(window->List->topLevelItem(0)->text(0), QStringLiteral("*!*@edited"));
    window->Ok->click();
    EXPECT_EQ(StoredMasks(), std::vector<std::string>{"*!*@edited"});
}

TEST(IgnoreWinOnNgircd, AnEntryMadeInTheWindowDropsTheSendersMessages)
{
    TempHome home;
    DefaultPreferences preferences;
    RegisteredToolWindows registered;
    NgircdServer irc;
    ASSERT_TRUE(irc.Start());
    RawIrcClient spammer;
    ASSERT_TRUE(spammer.SignOn(irc.Port(), "spammer"));
    ASSERT_TRUE(spammer.Join("#t"));
    RawIrcClient other;
    ASSERT_TRUE(other.SignOn(irc.Port(), "other"));
    ASSERT_TRUE(other.Join("#t"));

    SilentQueries queries;
    TMainWin frame(QuietSetup(&queries));
    frame.show();
    TServerWin* server = OpenOnTestServer(frame, irc.Port(), {"#t"});
    std::vector<std::string> seen;
    // Waits until the spammer sees us in the channel; a message sent earlier would not be relayed
    // to us.
    ASSERT_TRUE(SeesWhileLooping(spammer, ":velkotest!", seen));

    // Looks for the text in the rows of every channel window of this server; a part of a row is
    // enough.
    const auto chanHas = [&](std::string_view text) {
        for (TConversationWin* window : server->Conversations())
            if (auto* chan = qobject_cast<TChanWin*>(window))
                for (int i = 0; i < chan->View()->RowCount(); ++i)
                    if (chan->View()->GetRow(i)->Text().find(text) != std::string::npos)
                        return true;
        return false;
    };
    // Shows that the spammer's messages do arrive without an entry, so the later absence is the
    // entry's doing.
    ASSERT_TRUE(spammer.Send("PRIVMSG #t :shown before the entry"));
    ASSERT_TRUE(WaitUntil([&] { return chanHas("shown before the entry"); }, 10000));

    frame.Actions().ignoreList->trigger();
    TIgnoreWin* window = IgnoreWin;
    ASSERT_NE(window, nullptr);
    Type(window->Mask, QStringLiteral("spammer!*@*"));
    window->Events[0]->click();
    window->Add->click();
    window->Ok->click();

    ASSERT_TRUE(spammer.Send("PRIVMSG #t :buy now"));
    // Relayed to us once the server answers the next line.
    ASSERT_TRUE(spammer.Send("PING :relayed"));
    // The server handles one client's lines in order, so the answer to PING means that "buy now"
    // has been dealt with.
    ASSERT_TRUE(SeesWhileLooping(spammer, "relayed", seen));
    ASSERT_TRUE(other.Send("PRIVMSG #t :marker"));
    // The marker was sent after that and reaches us on the same connection, behind "buy now". Once
    // it shows, the ignored message has had its chance to appear, and no fixed delay is needed.
    ASSERT_TRUE(WaitUntil([&] { return chanHas("marker"); }, 10000));
    EXPECT_FALSE(chanHas("buy now"));
    frame.DestroyServerWindows();
}
