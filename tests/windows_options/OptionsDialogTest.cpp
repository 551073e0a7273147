/*
 * Drives the options dialog through its widgets and checks both what the pages show and what ends
 * up in the global Preferences. A test usually sets Preferences first, then calls Open(), clicks
 * or types, and presses OK or Cancel; the order matters because the controls are expected to show
 * the values present when the dialog opened. Edits stay in the dialog and its working copy until
 * OK. The fixture resets Preferences for each test, but not between two dialogs of one test, so
 * later steps build on what earlier ones stored. Some tests go further, to the colour file, the
 * saved store, the script reload hook or an open server window.
 */
#include "irc/MyIniFile.h"
#include "settings/ColorSet.h"
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows_options/OptionsTestSupport.h"
#include "windows/forms/FileEdit.h"
#include "windows/view/IRCList.h"
#include "windows/ScriptBridgeCalls.h"
#include "windows/options/AppearancePages.h"
#include "windows/options/ColourPanel.h"
#include "windows/options/ColoursPage.h"
#include "windows/options/DCCPages.h"
#include "windows/options/FiltersPage.h"
#include "windows/options/FilterWin.h"
#include "windows/options/ListPages.h"
#include "windows/options/LoggingMiscPages.h"
#include "windows/options/SoundsPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// Lists the files in list order, so that one comparison checks both which scripts remain and how
// they are sorted.
std::vector<std::string> ScriptFiles()
{
    std::vector<std::string> files;
    for (std::size_t i = 0; i < Preferences.GetScripts().Count(); ++i)
        files.push_back(Preferences.GetScripts().Get(i)->File);
    return files;
}

}  // namespace

TEST_F(OptionsFixture, ListChoosesThePage)
{
    TOptionsWin* dialog = Open();
    // Fatal on a mismatch, because item(1) gives null on a shorter list and the next check would
    // crash.
    ASSERT_EQ(dialog->List->count(), TOptionsWin::kPageCount);
    // The four leading spaces are part of the item's text, so a search for the bare name would not
    // match it exactly.
    EXPECT_EQ(dialog->List->item(1)->text(), QStringLiteral("    Fonts"));
    EXPECT_EQ(dialog->List->currentRow(), 0);
    // Rows and pages are paired by position: a page inserted before the scripts page shifts this
    // 12.
    dialog->List->setCurrentRow(12);
    EXPECT_EQ(dialog->Pages->currentWidget(), dialog->PageScripts);
    // Row -1 is how Qt clears the current row. The stack still shows the scripts page, so the list
    // has to return to 12 instead of leaving a shown page without its entry.
    dialog->List->setCurrentRow(-1);
    EXPECT_EQ(dialog->List->currentRow(), 12) << "with no entry chosen, the shown page's is";
}

TEST_F(OptionsFixture, LagMeterBoxShowsTheInverseOfItsBit)
{
    for (const bool meterOn : {true, false}) {
        // The second round starts from what the first one's OK stored, so the setting is written
        // anew before each dialog opens.
        Preferences.SetUseLagMeter(meterOn);
        TOptionsWin* dialog = Open();
        EXPECT_EQ(dialog->PageAppearance->UseLagMeter->isChecked(), meterOn);
        dialog->PageAppearance->UseLagMeter->click();
        dialog->Ok->click();
        // The click reverses the box, and the flag is the reverse of the box, so the flag ends
        // equal to the starting value. With meterOn true the box goes from checked to unchecked
        // and PREF_NO_LAG_METER is set; with false the box becomes checked and the bit is clear.
        EXPECT_EQ((Preferences.GetFlags() & PREF_NO_LAG_METER) != 0, meterOn) << meterOn;
    }
}

TEST_F(OptionsFixture, PortsTypedTheWrongWayRoundAreStoredExchanged)
{
    struct Case {
        int from, to, storedFrom, storedTo;
    };
    // A range of 5000 to 2000 is stored as 2000 to 5000; one already in order, or with equal ends
    // such as 4000 and 4000, is stored as typed.
    for (const Case& c : {Case{5000, 2000, 2000, 5000}, Case{2000, 5000, 2000, 5000}, Case{4000, 4000, 4000, 4000}}) {
        TOptionsWin* dialog = Open();
        // The first round's OK stores the range choice, so later rounds click a control that is
        // already on. The test relies on such a click leaving it on.
        dialog->PageDCC->DCCBindRange->click();
        EXPECT_TRUE(dialog->PageDCC->DCCBindFrom->isEnabled());
        dialog->PageDCC->DCCBindFrom->setValue(c.from);
        dialog->PageDCC->DCCBindTo->setValue(c.to);
        dialog->Ok->click();
        EXPECT_TRUE(Preferences.GetDCCBindRange());
        EXPECT_EQ(Preferences.GetPortRangeFrom(), static_cast<std::uint32_t>(c.storedFrom)) << c.from;
        EXPECT_EQ(Preferences.GetPortRangeTo(), static_cast<std::uint32_t>(c.storedTo)) << c.from;
    }
}

TEST_F(OptionsFixture, OnlyAutoAcceptEnablesTheIfExistsButtons)
{
    // Shown with Ask: the if-exists buttons start disabled.
    Preferences.SetOnSendRequest(1);
    TOptionsWin* dialog = Open();
    TDCCSendPage& send = *dialog->PageDCCSend;
    EXPECT_FALSE(send.DCCSendResume->isEnabled());
    send.DCCSendAccept->click();
    EXPECT_TRUE(send.DCCSendResume->isEnabled());
    // Chosen while the buttons are enabled, so that the steps below can show that disabling them
    // does not lose the choice.
    send.DCCSendResume->click();
    // The order matters for the stored answer: Ignore is clicked last, which is why OK writes 2.
    for (QRadioButton* answer : {send.DCCSendAsk, send.DCCSendIgnore}) {
        answer->click();
        EXPECT_FALSE(send.DCCSendAsk2->isEnabled());
        EXPECT_FALSE(send.DCCSendOverwrite->isEnabled());
        EXPECT_FALSE(send.DCCSendResume->isEnabled());
    }
    dialog->Ok->click();
    EXPECT_EQ(Preferences.GetOnSendRequest(), 2);
    EXPECT_EQ(Preferences.GetIfExists(), 2) << "written from the chosen button, disabled or not";
}

TEST_F(OptionsFixture, QuotedDownloadsFolderShowsAndIsStoredBare)
{
    Preferences.SetDownloadsDir("\"/srv/my files\"");
    TOptionsWin* dialog = Open();
    // The surrounding quotes are dropped and a final "/" is added. The field already shows the
    // form that OK stores, so pressing OK without an edit still rewrites a quoted setting.
    EXPECT_EQ(dialog->PageDCCSend->DCCSendDir->Edit()->text(), QStringLiteral("/srv/my files/"));
    dialog->Ok->click();
    EXPECT_EQ(Preferences.GetDownloadsDir(), "/srv/my files/");
}

TEST_F(OptionsFixture, FiltersMoveWithTheirCheckMarks)
{
    for (const char* name : {"one", "two", "three"}) {
        auto filter = std::make_unique<TFilter>();
        filter->Name = name;
        Preferences.GetFilters().Add(std::move(filter));
    }
    TOptionsWin* dialog = Open();
    TFiltersPage& page = *dialog->PageFilters;
    EXPECT_FALSE(page.FiltersUp->isEnabled());
    QTreeWidgetItem* three = page.Filters->topLevelItem(2);
    // Unchecked before the moves, so that the mark has to travel with the row from position 2 to
    // position 0.
    three->setCheckState(0, Qt::Unchecked);
    page.Filters->setCurrentItem(three);
    // From one, two, three the first click gives one, three, two and the second three, one, two.
    page.FiltersUp->click();
    page.FiltersUp->click();
    page.FiltersUp->click();  // already first: nothing
    // Compares pointers: the row has to be moved as the same item, not replaced by a new one.
    // Taking an item out of a QTreeWidget drops its selection, so the page must select it again
    // for the next click to act on it.
    EXPECT_EQ(page.Filters->topLevelItem(0), three);
    EXPECT_TRUE(three->isSelected());
    // Position 1 now holds "one"; moving it down gives the final order three, two, one.
    page.Filters->setCurrentItem(page.Filters->topLevelItem(1));
    page.FiltersDown->click();
    dialog->Ok->click();

    const FilterMgr& filters = Preferences.GetFilters();
    ASSERT_EQ(filters.Count(), 3u);
    EXPECT_EQ(filters.Get(0)->Name, "three");
    EXPECT_FALSE(filters.Get(0)->IsEnabled());
    EXPECT_EQ(filters.Get(1)->Name, "two");
    EXPECT_EQ(filters.Get(2)->Name, "one");
    EXPECT_TRUE(filters.Get(2)->IsEnabled());
}

TEST_F(OptionsFixture, FiltersAddedAndModifiedThroughTheirDialog)
{
    TOptionsWin* dialog = Open();
    TFiltersPage& page = *dialog->PageFilters;
    // The handler must be armed before the click, because it is what fills in and closes the
    // filter dialog that the click opens.
    WhenModal<TFilterWin>([](TFilterWin& edit) {
        Type(edit.FilterName, QStringLiteral("bells"));
        Type(edit.FilterWhat, QStringLiteral("ring"));
        edit.Ok->click();
    });
    page.FiltersAdd->click();
    ASSERT_EQ(page.Filters->topLevelItemCount(), 1);
    EXPECT_EQ(page.Filters->topLevelItem(0)->text(0), QStringLiteral("bells"));
    EXPECT_TRUE(page.FiltersMod->isEnabled()) << "the new row is selected";
    EXPECT_TRUE(page.FiltersShow->toPlainText().contains(QStringLiteral("ring")));

    // A cancelled dialog must not leave an empty row behind, so the count stays at 1.
    WhenModal<TFilterWin>([](TFilterWin& edit) { edit.Cancel->click(); });
    page.FiltersAdd->click();
    EXPECT_EQ(page.Filters->topLevelItemCount(), 1);

    // Typing replaces the old name: the row must read "gongs", with nothing left of "bells".
    WhenModal<TFilterWin>([](TFilterWin& edit) {
        Type(edit.FilterName, QStringLiteral("gongs"));
        edit.Ok->click();
    });
    page.FiltersMod->click();
    EXPECT_EQ(page.Filters->topLevelItem(0)->text(0), QStringLiteral("gongs"));
    // This removes the last row, so no selection remains; the Modify button and the description
    // have to follow.
    page.FiltersDel->click();
    EXPECT_EQ(page.Filters->topLevelItemCount(), 0);
    EXPECT_FALSE(page.FiltersMod->isEnabled());
    EXPECT_TRUE(page.FiltersShow->toPlainText().isEmpty());
}

TEST_F(OptionsFixture, RemovingSelectedScriptsRemovesExactlyThose)
{
    // Added out of order and with one capital, so that the rows of the page show whether it sorts
    // and whether case counts.
    for (const char* file : {"/s/e.vphp", "/s/a.vphp", "/s/D.vphp", "/s/b.vphp", "/s/c.vphp"}) {
        auto script = std::make_unique<TScript>();
        script->File = file;
        Preferences.GetScripts().Add(std::move(script));
    }
    TOptionsWin* dialog = Open();
    TScriptsPage& page = *dialog->PageScripts;
    EXPECT_FALSE(page.ScriptsRemove->isEnabled());
    // The tree shows a, b, c, D, e, so these rows are a, c and e, leaving b and D. They are not
    // adjacent, so removing by row numbers that shift after each deletion would take the wrong
    // scripts.
    for (int row : {0, 2, 4})
        page.Scripts->topLevelItem(row)->setSelected(true);
    EXPECT_TRUE(page.ScriptsRemove->isEnabled());
    page.ScriptsRemove->click();
    page.AddScript("/s/0.vphp");
    // The added file sorts to the front, giving 0, b, D; row 2 is therefore D, the script found
    // disabled after OK.
    page.Scripts->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    dialog->Ok->click();
    EXPECT_EQ(ScriptFiles(), (std::vector<std::string>{"/s/0.vphp", "/s/b.vphp", "/s/D.vphp"}))
        << "sorted by file, case folded";
    EXPECT_FALSE(Preferences.GetScripts().Get(2)->Enabled);
}

TEST_F(OptionsFixture, NamedColourSetsLiveInTheColourFile)
{
    TOptionsWin* dialog = Open();
    TColoursPage& page = *dialog->PageColours;
    EXPECT_FALSE(page.ColoursSave->isEnabled());
    // The rows of the list follow the event numbers, so EvJoin serves as a row and, further down,
    // as an index into the ColorSet.
    page.ColoursList->setCurrentRow(EvJoin);
    page.PanelColourPicked(0x0000FF);
    page.ColoursSetName->setEditText(QStringLiteral("Red joins"));
    EXPECT_TRUE(page.ColoursSave->isEnabled());
    page.ColoursSave->click();
    EXPECT_EQ(page.SetNames(), std::vector<std::string>{"Red joins"});
    // Reads the file through a new MyIniFile, which shows that Save writes to disk at once,
    // without waiting for OK. That is why the set outlives the cancelled dialog.
    EXPECT_EQ(MyIniFile(ColorSetFilePath()).SectionNames(), std::vector<std::string>{"Red joins"});
    dialog->CancelClick();

    // A new dialog lists the set; loading it shows in the preview at once,
    // in the global colours only after OK.
    const std::uint32_t before = Preferences.GetColors().GetColor(EvJoin);
    dialog = Open();
    TColoursPage& again = *dialog->PageColours;
    EXPECT_EQ(again.ColoursSetName->count(), 1);
    // Choosing a name only selects it; the colours change when Load is clicked.
    again.ColoursSetName->setCurrentIndex(0);
    again.ColoursLoad->click();
    // Compares addresses: the preview has to draw from the working copy's own ColorSet, since a
    // separate copy would miss later edits.
    EXPECT_EQ(again.Preview()->GetColors(), &dialog->WorkingCopy()->GetColors());
    EXPECT_EQ(dialog->WorkingCopy()->GetColors().GetColor(EvJoin), 0x0000FFu);
    EXPECT_EQ(Preferences.GetColors().GetColor(EvJoin), before);
    // Remembered so that OK can be seen to copy the colours into the existing object; putting a
    // new one in its place would leave the views with a dangling pointer.
    ColorSet* global = &Preferences.GetColors();
    dialog->Ok->click();
    EXPECT_EQ(Preferences.GetColors().GetColor(EvJoin), 0x0000FFu);
    EXPECT_EQ(&Preferences.GetColors(), global) << "views keep their pointer";

    dialog = Open();
    dialog->PageColours->ColoursSetName->setEditText(QStringLiteral("Red joins"));
    dialog->PageColours->ColoursDelete->click();
    EXPECT_TRUE(dialog->PageColours->ColoursSetName->currentText().isEmpty());
    EXPECT_TRUE(MyIniFile(ColorSetFilePath()).SectionNames().empty());
}

TEST_F(OptionsFixture, FontFieldsGiveNameAndSize)
{
    struct Case {
        const char* text;
        const char* family;
        int size;
    };
    // The family is the text before the first "/" and the size is what follows, with 11 used when
    // that is missing or not a number. "A/B/14" gives family "A", and "B/14" is no number, so the
    // size is 11.
    const Case cases[] = {
        {"DejaVu Sans/12", "DejaVu Sans", 12},
        {"Sans/abc", "Sans", 11},
        {"Sans", "Sans", 11},
        {"Sans/", "Sans", 11},
        {"A/B/14", "A", 11},
    };
    for (const Case& c : cases) {
        const FontSetting font = FontFromField(c.text);
        EXPECT_EQ(font.Family, c.family) << c.text;
        EXPECT_EQ(font.PointSize, c.size) << c.text;
    }
    TOptionsWin* dialog = Open();
    QLineEdit* status = dialog->PageFonts->Fields[FontFieldStatus];
    EXPECT_TRUE(status->isReadOnly());
    EXPECT_EQ(status->text(), FontFieldText(Preferences.GetStatusFont()));
    QFont chosen(QStringLiteral("Serif"));
    // Fields hold whole sizes, so 13.6 is rounded to 14 and not cut to 13.
    chosen.setPointSizeF(13.6);
    dialog->PageFonts->TakeChosenFont(FontFieldTopic, chosen);
    EXPECT_EQ(dialog->PageFonts->Fields[FontFieldTopic]->text(), QStringLiteral("Serif/14"));
    const QString shown = status->text();
    Type(status, QStringLiteral("typed"));
    EXPECT_EQ(status->text(), shown) << "keys are swallowed";
    // Setting the text from code gets past the blocked keys. "Sans/x" has no usable size, so OK
    // stores Sans at 11.
    status->setText(QStringLiteral("Sans/x"));
    // QLineEdit::setText clears the modified flag, so it is set afterwards to make the text count
    // as an edit.
    status->setModified(true);
    dialog->Ok->click();
    EXPECT_EQ(Preferences.GetStatusFont(), (FontSetting{"Sans", 11}));
    EXPECT_EQ(Preferences.GetTopicFont(), (FontSetting{"Serif", 14}));
}

TEST_F(OptionsFixture, OkKeepsWhatTheDialogDoesNotShow)
{
    TOptionsWin* dialog = Open();
    // Changed elsewhere while the dialog is open.
    Preferences.SetShowOnConnect(true);
    Preferences.SetMaximizedChildren(true);
    Preferences.GetNotify().AddNick("bob");
    auto ignore = std::make_unique<TIgnore>();
    ignore->SetMask("*!*@edited.in.its.window");
    Preferences.GetIgnore().Add(std::move(ignore));
    auto favourite = std::make_unique<TFavourite>();
    favourite->Channel = "#added";
    Preferences.GetFavourites().Add(std::move(favourite));
    // Writing back a whole copy taken when the dialog opened would undo the changes above, so OK
    // may write only what its controls stand for.
    dialog->Ok->click();

    EXPECT_TRUE(Preferences.GetShowOnConnect());
    EXPECT_TRUE(Preferences.GetMaximizedChildren());
    ASSERT_EQ(Preferences.GetNotify().Count(), 1u);
    ASSERT_EQ(Preferences.GetIgnore().Count(), 1u);
    EXPECT_EQ(Preferences.GetIgnore().Get(0)->Mask, "*!*@edited.in.its.window");
    ASSERT_EQ(Preferences.GetFavourites().Count(), 1u);
    // Loads a second TPrefs from the store, to show that the kept values were also saved and not
    // just left in memory.
    TPrefs stored;
    stored.Load();
    EXPECT_EQ(stored.GetIgnore().Count(), 1u);
    EXPECT_TRUE(stored.GetShowOnConnect());
}

TEST_F(OptionsFixture, CancelWritesNothing)
{
    // Saved first so that the comparison starts from a full set of stored values.
    Preferences.Save();
    const auto before = StoredValues();
    TOptionsWin* dialog = Open();
    // A switch, a number and a list row are edited, so that different kinds of control are
    // covered.
    dialog->PageAppearance->ConfirmQuit->click();
    dialog->PageMisc->WhoOnJoinMaxUsers->setValue(3);
    dialog->PageAliases->AddRow(std::make_unique<TAlias>());
    dialog->Cancel->click();
    EXPECT_EQ(OptionsWin, nullptr);
    EXPECT_TRUE(Preferences.GetConfirmQuit());
    EXPECT_EQ(Preferences.GetAliases().Count(), 0u);
    // StoredValues() skips key paths containing "\forms", so a window placement written on closing
    // does not count as a change.
    EXPECT_EQ(Changes(before, StoredValues()), std::vector<std::string>());
}

TEST_F(OptionsFixture, ShowingAgainKeepsTheEdits)
{
    TOptionsWin* dialog = Open();
    dialog->PageAppearance->ConfirmQuit->click();
    dialog->PageFilters->AddRow(std::make_unique<TFilter>());
    // Restoring and showing the dialog again can send it further show events. Filling the pages
    // from Preferences on each of them would bring back the check mark and drop the added row.
    dialog->showMinimized();
    dialog->showNormal();
    dialog->hide();
    dialog->show();
    EXPECT_FALSE(dialog->PageAppearance->ConfirmQuit->isChecked());
    EXPECT_EQ(dialog->PageFilters->Filters->topLevelItemCount(), 1);
}

TEST_F(OptionsFixture, OkReloadsTheScriptsAfterClosing)
{
    int reloads = 0;
    bool closedFirst = false;
    ScriptBridgeCalls calls;
    calls.ReloadScripts = [&] {
        ++reloads;
        // OptionsWin is read during the call itself; after the click it would be null whichever
        // came first.
        closedFirst = OptionsWin == nullptr;
    };
    InstallScriptBridgeCalls(calls);
    TOptionsWin* dialog = Open();
    dialog->Ok->click();
    // The hook refers to local variables of this test, so it must be removed before they go out of
    // scope.
    InstallScriptBridgeCalls({});
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(closedFirst);
}

TEST_F(OptionsFixture, SoundSlotsShowActiveAndPlayWhatIsTyped)
{
    RecordingPlayer player;
    Preferences.GetSounds().Set(SoundKick, "", true);  // enabled, no file
    Preferences.GetSounds().Set(SoundNotify, "/tmp/notify.wav", true);
    Preferences.GetSounds().Set(SoundInvite, "/tmp/invite.wav", false);
    TOptionsWin* dialog = Open();
    TSoundsPage& page = *dialog->PageSounds;
    // The box shows whether a sound is active, which takes both the enabled flag and a file; kick
    // has only the flag.
    EXPECT_FALSE(page.Boxes[SoundKick]->isChecked());
    EXPECT_TRUE(page.Boxes[SoundNotify]->isChecked());
    EXPECT_FALSE(page.Boxes[SoundInvite]->isChecked());
    EXPECT_FALSE(page.PlayButtons[SoundInvite]->isEnabled());
    // A switched-off sound still shows its path, and the last check expects OK to keep it.
    EXPECT_EQ(page.Files[SoundInvite]->Edit()->text(), QStringLiteral("/tmp/invite.wav"));

    Type(page.Files[SoundNotify]->Edit(), QStringLiteral("/tmp/other.wav"));
    page.PlayButtons[SoundNotify]->click();
    EXPECT_EQ(player.played, std::vector<std::string>{"/tmp/other.wav"}) << "before OK";
    page.Boxes[SoundKick]->click();  // checked, still without a file
    EXPECT_TRUE(page.PlayButtons[SoundKick]->isEnabled());
    dialog->Ok->click();
    const SoundsMgr& sounds = Preferences.GetSounds();
    EXPECT_EQ(sounds.GetFile(SoundNotify), "/tmp/other.wav");
    // A checked box does not make a sound active while its file is empty.
    EXPECT_FALSE(sounds.IsActive(SoundKick));
    EXPECT_FALSE(sounds.IsEnabled(SoundInvite));
    EXPECT_EQ(sounds.GetFile(SoundInvite), "/tmp/invite.wav");
}

TEST_F(OptionsFixture, DoubleClickKindWithoutAButtonIsKept)
{
    // The channel place offers no button for this kind, so no button can show it as checked.
    Preferences.GetDblClickAction(DblClickChannel) = {DblClickOpenQuery, "cmd"};
    Preferences.GetDblClickAction(DblClickQuery) = {DblClickCallCommand, "MSG %s hi"};
    TOptionsWin* dialog = Open();
    const DblClickPlaceControls& channel = dialog->PageDoubleClick->Places[DblClickChannel];
    for (const auto& [button, kind] : channel.kinds)
        EXPECT_FALSE(button->isChecked()) << kind;
    EXPECT_FALSE(channel.command->isEnabled());
    const DblClickPlaceControls& query = dialog->PageDoubleClick->Places[DblClickQuery];
    EXPECT_TRUE(query.callCommand->isChecked());
    EXPECT_TRUE(query.command->isEnabled());
    EXPECT_EQ(query.callCommand->text(), QStringLiteral("&Exec&ute command:"));
    // The first button stands for DblClickDefault, as the stored kind shows; leaving "call
    // command" disables the command field.
    query.kinds.front().first->click();
    EXPECT_FALSE(query.command->isEnabled());
    query.command->setText(QStringLiteral("kept too"));  // disabled now, written all the same
    query.command->setModified(true);
    dialog->Ok->click();
    // With no button checked, OK has to leave the stored kind alone instead of falling back to a
    // default.
    EXPECT_EQ(Preferences.GetDblClickAction(DblClickChannel).Kind, DblClickOpenQuery);
    EXPECT_EQ(Preferences.GetDblClickAction(DblClickQuery).Kind, DblClickDefault);
    EXPECT_EQ(Preferences.GetDblClickAction(DblClickQuery).Command, "kept too");
}

TEST_F(OptionsFixture, EnablingRulesOfTheMiscellaneousPage)
{
    Preferences.SetURLCatcherEnable(true);
    Preferences.SetURLSave(false);
    Preferences.SetPageWhen(0);
    TOptionsWin* dialog = Open();
    TMiscPage& misc = *dialog->PageMisc;
    EXPECT_TRUE(misc.URLSave->isEnabled());
    EXPECT_FALSE(misc.URLFile->isEnabled());
    misc.URLSave->click();
    EXPECT_TRUE(misc.URLFile->isEnabled());
    // Switching the catcher off disables both dependent controls, but URLSave stays checked and is
    // still stored as true.
    misc.URLCatcherEnable->click();
    EXPECT_FALSE(misc.URLSave->isEnabled());
    EXPECT_FALSE(misc.URLFile->isEnabled());
    EXPECT_FALSE(misc.PagerSound->isEnabled());
    // Pager use starts at 0, with its sound controls disabled; choosing PagerAway enables them and
    // is stored as 2.
    misc.PagerAway->click();
    EXPECT_TRUE(misc.PagerSoundTest->isEnabled());
    dialog->Ok->click();
    EXPECT_EQ(Preferences.GetPageWhen(), 2);
    EXPECT_TRUE(Preferences.GetURLSave());
    EXPECT_FALSE(Preferences.GetURLCatcherEnable());
}

TEST_F(OptionsFixture, OkShowsTheNewSettingsInTheOpenWindows)
{
    // Declared before the frame, which is given a pointer to it, so that it is destroyed after the
    // frame.
    SilentQueries queries;
    TMainWin frame(QuietSetup(&queries));
    frame.show();
    TServerWin* server = frame.OpenServerWindow(ServerSettings("irc.example"));
    // The main window is passed in so that OK can reach the server window, which was opened with
    // the old font.
    TOptionsWin* dialog = Open(&frame);
    QFont chosen(QStringLiteral("Monospace"));
    chosen.setPointSize(17);
    dialog->PageFonts->TakeChosenFont(FontFieldStatus, chosen);
    dialog->Ok->click();
    EXPECT_EQ(server->View()->font().family(), QStringLiteral("Monospace"));
    EXPECT_EQ(server->View()->font().pointSize(), 17);
}
