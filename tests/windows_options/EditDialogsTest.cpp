/*
 * Tests the dialogs for a text filter and a file filter, and the view that describes a text filter
 * in words. A dialog works on a reference to the filter: it shows the stored values in its
 * controls and writes them back on OK, while Cancel leaves the filter as it was. The tests set
 * stored values, click controls and compare the result, and some open a second dialog to see that
 * the stored value brings up the same choice. The last test goes through the send page of the
 * options dialog, where the check mark of a row decides whether its filter is enabled.
 */
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows_options/OptionsTestSupport.h"
#include "windows/forms/FileEdit.h"
#include "windows/QtColors.h"
#include "windows/options/ColourPanel.h"
#include "windows/options/DCCPages.h"
#include "windows/options/FileFilterWin.h"
#include "windows/options/FilterDescriptionView.h"
#include "windows/options/FilterWin.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextList>
#include <QTreeWidget>

#include <functional>

namespace {

// The filter after its dialog was shown, changed by step and closed with OK.
TFilter AfterDialog(TFilter filter, const std::function<void(TFilterWin&)>& step)
{
    // The parameter is a copy, and the dialog edits that copy by reference; the caller's filter
    // stays as it was and gets the result through the return value.
    TFilterWin dialog(nullptr, filter);
    dialog.show();
    step(dialog);
    dialog.Ok->click();
    return filter;
}

}  // namespace

TEST(FilterWin, RadioButtonsMapToApplyOn)
{
    struct Case {
        // A pointer to member, because a case looks at the same button in two different dialogs:
        // the one that stores the value and the one that shows it again.
        QRadioButton* TFilterWin::*button;
        std::uint8_t applyOn;
    };
    const Case cases[] = {
        {&TFilterWin::FilterAllWindows, ApplyOnAllWindows},     {&TFilterWin::FilterChanWindows, ApplyOnChanWindows},
        {&TFilterWin::FilterQueryWindows, ApplyOnQueryWindows}, {&TFilterWin::FilterAllMatching, ApplyOnAllMatching},
        {&TFilterWin::FilterAllExcluding, ApplyOnAllExcluding},
    };
    for (const Case& c : cases) {
        const TFilter stored = AfterDialog(TFilter(), [&](TFilterWin& dialog) { (dialog.*c.button)->click(); });
        EXPECT_EQ(stored.ApplyOn, c.applyOn);
        // And back: the stored value checks the same button.
        TFilter copy = stored;
        TFilterWin shown(nullptr, copy);
        shown.show();
        EXPECT_TRUE((shown.*c.button)->isChecked()) << int(c.applyOn);
        // The two text fields can be used only with the radio button they belong to.
        EXPECT_EQ(shown.AllMatchingText->isEnabled(), c.applyOn == ApplyOnAllMatching);
        EXPECT_EQ(shown.AllExcludingText->isEnabled(), c.applyOn == ApplyOnAllExcluding);
    }
}

TEST(FilterWin, ActionsAndDoNothing)
{
    struct Case {
        const char* what;
        std::uint32_t stored;
        std::function<void(TFilterWin&)> step;
        std::uint32_t expected;
    };
    // The first case keeps FilterEnabled and loses the action bits: Enabled, Hide and Stop become
    // Enabled alone. The third loses FilterSoundBeep because the file radio is chosen, although no
    // sound action is set.
    const Case cases[] = {
        {"do nothing clears the actions whatever the boxes show", FilterEnabled | FilterHide | FilterStop,
         [](TFilterWin& d) { d.ActionNop->click(); }, FilterEnabled},
        {"enabled stays as it was", 0,
         [](TFilterWin& d) {
             // A filter without actions opens with "do nothing" checked, so this click lifts it
             // before the highlight box is used. The enabled bit was not stored and is not added:
             // 0 becomes FilterHighlight.
             d.ActionNop->click();
             d.ActionHighlight->click();
         },
         FilterHighlight},
        {"the beep follows its radio even without playing", FilterEnabled | FilterSoundBeep,
         [](TFilterWin& d) { d.PlaySoundFile->setChecked(true); }, FilterEnabled},
        {"each box its bit", FilterEnabled,
         [](TFilterWin& d) {
             // FilterEnabled alone also opens as "do nothing", which has to be lifted before the
             // boxes count.
             d.ActionNop->click();
             for (QCheckBox* box : {d.ActionHide, d.ActionChangeColor, d.ActionPrintActive, d.ActionPlaySound,
                                    d.ActionFlashStatusBar, d.ActionStop})
                 box->click();
             // With the file radio chosen, FilterSoundBeep stays out of the expected bits.
             d.PlaySoundFile->click();
         },
         FilterEnabled | FilterHide | FilterChangeColor | FilterPrintActive | FilterPlaySound | FilterFlashStatusBar
             | FilterStop},
    };
    for (const Case& c : cases) {
        TFilter filter;
        filter.Actions.SetValue(c.stored);
        EXPECT_EQ(AfterDialog(filter, c.step).Actions.Value(), c.expected) << c.what;
    }
}

TEST(FilterWin, DoNothingShowsOnTheNextOpening)
{
    TFilter filter;
    filter.Actions.SetValue(FilterEnabled | FilterHide);
    filter = AfterDialog(filter, [](TFilterWin& dialog) {
        EXPECT_TRUE(dialog.ActionHide->isChecked());
        EXPECT_FALSE(dialog.ActionNop->isChecked());
        dialog.ActionNop->click();
        EXPECT_FALSE(dialog.ActionHide->isEnabled());
        EXPECT_FALSE(dialog.ActionColor->isEnabled());
        // Stop can still be clicked under "do nothing", unlike Hide and the colour.
        EXPECT_TRUE(dialog.ActionStop->isEnabled());
    });
    // The OK of the first dialog has removed FilterHide, and a filter left with FilterEnabled
    // alone is shown as "do nothing".
    TFilterWin again(nullptr, filter);
    again.show();
    EXPECT_TRUE(again.ActionNop->isChecked());
    EXPECT_FALSE(again.ActionHide->isChecked());
    EXPECT_FALSE(again.PlaySoundBeep->isEnabled());
}

TEST(FilterWin, SoundAndColourControlsFollowTheirBoxes)
{
    RecordingPlayer player;
    TFilter filter;
    filter.Sound = "/tmp/ding.wav";
    filter.ColorToSet = 0x00FF00;
    TFilterWin dialog(nullptr, filter);
    dialog.show();
    EXPECT_EQ(dialog.Pages->currentIndex(), 0);
    EXPECT_FALSE(dialog.PlaySoundBeep->isEnabled());
    EXPECT_TRUE(dialog.ActionNop->isChecked());
    // A new filter has no actions, so "do nothing" is lifted first to make the sound box usable.
    dialog.ActionNop->click();
    dialog.ActionPlaySound->click();
    EXPECT_TRUE(dialog.PlaySoundFile->isChecked()) << "a filter without the beep bit plays its file";
    EXPECT_TRUE(dialog.PlaySoundFileName->isEnabled());
    dialog.PlaySoundBeep->click();
    EXPECT_FALSE(dialog.PlaySoundFileName->isEnabled());
    // Goes back to the file, since its name field is off while the beep is chosen and the filter
    // is expected to end without the beep bit.
    dialog.PlaySoundFile->click();
    EXPECT_TRUE(dialog.PlaySoundTest->isEnabled());
    dialog.PlaySoundTest->click();
    EXPECT_EQ(player.played, std::vector<std::string>{"/tmp/ding.wav"});
    EXPECT_FALSE(dialog.ActionColor->isEnabled());
    dialog.ActionChangeColor->click();
    EXPECT_TRUE(dialog.ActionColor->isEnabled());
    // The colour control has started from the colour stored in the filter.
    EXPECT_EQ(dialog.ActionColor->Colour(), 0x00FF00u);
    dialog.ActionColor->SetColour(0x0000FF);
    Type(dialog.FilterWhat, QStringLiteral("Hello"));
    dialog.Ok->click();
    EXPECT_EQ(filter.ColorToSet, 0x0000FFu);
    EXPECT_EQ(filter.Filter, "Hello");
    EXPECT_TRUE(filter.Actions.IsSet(FilterPlaySound));
    EXPECT_FALSE(filter.Actions.IsSet(FilterSoundBeep));
}

TEST(FilterWin, CancelLeavesTheFilter)
{
    TFilter filter;
    filter.Name = "kept";
    // Edit runs the dialog modally and returns only after it is closed, so the steps and the
    // Cancel are set up before the call.
    WhenModal<TFilterWin>([](TFilterWin& dialog) {
        Type(dialog.FilterName, QStringLiteral("changed"));
        dialog.ActionNop->click();
        dialog.Cancel->click();
    });
    EXPECT_FALSE(TFilterWin::Edit(nullptr, filter));
    EXPECT_EQ(filter.Name, "kept");
    // This is the value a new TFilter starts with, so clicking "do nothing" in the cancelled
    // dialog has left no trace.
    EXPECT_EQ(filter.Actions.Value(), FilterEnabled);
}

TEST(FilterDescription, ColouredRunsAndADiscList)
{
    TFilter filter;
    filter.Filter = "hello";
    filter.ApplyOn = ApplyOnAllExcluding;
    filter.WinExcluding = "^#x";
    filter.Actions.SetValue(FilterEnabled | FilterHide | FilterPlaySound);
    filter.Sound = "/tmp/a.wav";
    QTextEdit edit;
    ShowFilterDescription(edit, &filter);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("When incoming text contains: hello\nin: All windows excluding ^#x\n\n"
                                                 "Execute these actions:\nHide the line\nPlay /tmp/a.wav\n"));
    const QTextDocument& document = *edit.document();
    const QTextBlock first = document.firstBlock();
    // A fragment is a stretch of text with one character format, so a change of colour within the
    // line starts a new run.
    std::vector<std::pair<QString, QColor>> runs;
    for (auto it = first.begin(); !it.atEnd(); ++it)
        runs.emplace_back(it.fragment().text(), it.fragment().charFormat().foreground().color());
    // Stops the test if there are not two runs, because both are indexed below.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].second, QColor(0, 0, 0));
    EXPECT_EQ(runs[1], std::pair(QStringLiteral("hello"), QColor(0, 0, 255))) << "blue is RGB(0,0,255)";

    // Blocks count from 0: 0 and 1 hold the conditions, 2 is blank, 3 is the heading, 4 and 5 are
    // the actions and 6 is the empty block after the last line break.
    const QTextBlock hide = document.findBlockByNumber(4);
    ASSERT_NE(hide.textList(), nullptr);
    EXPECT_EQ(hide.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(hide.textList()->count(), 2) << "the two actions, not the line after them";
    EXPECT_EQ(document.findBlockByNumber(3).textList(), nullptr);
    EXPECT_EQ(document.lastBlock().textList(), nullptr);

    // Without a filter the view is emptied, so the earlier description does not stay behind.
    ShowFilterDescription(edit, nullptr);
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

TEST(FileFilterWin, ShowsAndStoresTheFilter)
{
    TFileFilter filter;
    filter.Name = "pics";
    filter.Extensions = "jpg";
    // Starts with the enabled bit clear, so the check after OK can tell that the dialog did not
    // set it.
    filter.Flags.SetValue(0);
    TFileFilterWin dialog(nullptr, filter);
    dialog.show();
    EXPECT_TRUE(dialog.Ignore->isChecked()) << "Action 1 by default";
    EXPECT_FALSE(dialog.Directory->isEnabled());
    dialog.Save->click();
    // A folder is needed only for saving, so the field opens up with the Save choice.
    EXPECT_TRUE(dialog.Directory->isEnabled());
    Type(dialog.Extensions, QStringLiteral("JPG;Gif"));
    dialog.Directory->TakeChosen(QStringLiteral("/srv/pics"));
    dialog.Ok->click();
    // The extensions typed as JPG;Gif are stored in lower case.
    EXPECT_EQ(filter.Extensions, "jpg;gif");
    EXPECT_EQ(filter.Directory, "/srv/pics/") << "a picked folder ends in /";
    EXPECT_EQ(filter.Action, FileFilterSave);
    EXPECT_EQ(filter.Flags.Value(), 0u) << "the enabled bit is the list's";
    EXPECT_EQ(filter.Name, "pics");

    TFileFilterWin again(nullptr, filter);
    again.show();
    EXPECT_TRUE(again.Save->isChecked());
    again.Ignore->click();
    again.Ok->click();
    EXPECT_EQ(filter.Action, FileFilterIgnore);
}

TEST_F(OptionsFixture, FileFilterRowsOnTheSendPage)
{
    auto filter = std::make_unique<TFileFilter>();
    filter->Name = "music";
    filter->Action = FileFilterSave;
    // Added before the options dialog opens, so that the page starts with one row.
    Preferences.GetFileFilters().Add(std::move(filter));
    TOptionsWin* dialog = Open();
    QTreeWidget* list = dialog->PageDCCSend->DCCSendFilters;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Save"));
    EXPECT_FALSE(dialog->PageDCCSend->DCCSendEdit->isEnabled());
    // Unchecked before the edit, so that an edit which reset the mark would be noticed.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    list->topLevelItem(0)->setSelected(true);
    WhenModal<TFileFilterWin>([](TFileFilterWin& edit) {
        edit.Ignore->click();
        edit.Ok->click();
    });
    dialog->PageDCCSend->DCCSendEdit->click();
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Ignore"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked) << "an edit keeps the unchecked mark";
    // OK without typing anything is enough to add a second filter.
    WhenModal<TFileFilterWin>([](TFileFilterWin& edit) { edit.Ok->click(); });
    dialog->PageDCCSend->DCCSendAdd->click();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // The check marks become enabled bits when the options are accepted: row 0 was unchecked and
    // ends with the bit clear, while row 1 was added without touching its mark and ends with it
    // set.
    dialog->Ok->click();
    ASSERT_EQ(Preferences.GetFileFilters().Count(), 2u);
    EXPECT_FALSE(Preferences.GetFileFilters().Get(0)->Flags.IsSet(kFileFilterEnabled));
    EXPECT_TRUE(Preferences.GetFileFilters().Get(1)->Flags.IsSet(kFileFilterEnabled));
}
