/*
 * Lets the user edit one message filter on two tabs: what it matches and where, and what it then
 * does. The constructor builds the controls, FormShow loads the filter into them, and OkClick
 * writes them back into the same object. In between, the click handlers only enable or disable
 * controls from the current check marks. They nest: "Do nothing" overrides the sound and colour
 * handlers, and the sound handler in turn calls the one for beep or file.
 */
#include "windows/options/FilterWin.h"

#include "platform/sound/SoundPlayer.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/FileEdit.h"
#include "windows/forms/ModalDialog.h"
#include "windows/options/ColourPanel.h"
#include "windows/options/OptionsControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

const QString kCaptionHint =
    QStringLiteral("Insert a regular expression that will be tested against the caption of the window");

}  // namespace

// Only builds the controls; the filter's values arrive in FormShow. The filter is kept by
// reference, so it must outlive the dialog.
TFilterWin::TFilterWin(QWidget* owner, TFilter& filter)
    : TEditDialog(owner, QStringLiteral("Edit filter")), filter_(filter)
{
    Pages = new QTabWidget(this);
    Pages->addTab(BuildFilterPage(), QStringLiteral("&Filter"));
    Pages->addTab(BuildActionsPage(), QStringLiteral("&Actions"));
    Body()->addWidget(Pages);
}

bool TFilterWin::Edit(QWidget* owner, TFilter& filter)
{
    return RunModal<TFilterWin>(owner, filter);
}

QWidget* TFilterWin::BuildFilterPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    FilterName = new QLineEdit(page);
    FilterWhat = new QLineEdit(page);
    FilterWhat->setToolTip(QStringLiteral("The filter will be activated if the incoming text contains this"));
    form->addRow(BuddyLabel(page, QStringLiteral("Filter &name:"), FilterName), FilterName);
    form->addRow(BuddyLabel(page, QStringLiteral("&Look for:"), FilterWhat), FilterWhat);
    layout->addLayout(form);

    auto* apply = new QGroupBox(QStringLiteral("Apply to:"), page);
    auto* grid = new QGridLayout(apply);
    // The five radio buttons share the group box as parent, which is what makes Qt treat them as
    // one exclusive group.
    FilterAllWindows = new QRadioButton(QStringLiteral("All windows"), apply);
    FilterChanWindows = new QRadioButton(QStringLiteral("Channel windows"), apply);
    FilterQueryWindows = new QRadioButton(QStringLiteral("Query windows"), apply);
    FilterAllMatching = new QRadioButton(QStringLiteral("All windows matching:"), apply);
    AllMatchingText = new QLineEdit(apply);
    FilterAllExcluding = new QRadioButton(QStringLiteral("All windows excluding:"), apply);
    AllExcludingText = new QLineEdit(apply);
    // This default also matters later: FormShow leaves it standing when the filter's ApplyOn is
    // out of range.
    FilterAllWindows->setChecked(true);
    for (QLineEdit* edit : {AllMatchingText, AllExcludingText}) {
        edit->setToolTip(kCaptionHint);
        edit->setEnabled(false);
    }
    grid->addWidget(FilterAllWindows, 0, 0, 1, 2);
    grid->addWidget(FilterChanWindows, 1, 0, 1, 2);
    grid->addWidget(FilterQueryWindows, 2, 0, 1, 2);
    grid->addWidget(FilterAllMatching, 3, 0);
    grid->addWidget(AllMatchingText, 3, 1);
    grid->addWidget(FilterAllExcluding, 4, 0);
    grid->addWidget(AllExcludingText, 4, 1);
    layout->addWidget(apply);
    // toggled fires for the button that goes off as well as the one that goes on, and also on
    // setChecked from code. The handler therefore may run twice for one change, which is harmless
    // because it recomputes both fields from the current state.
    for (QRadioButton* button :
         {FilterAllWindows, FilterChanWindows, FilterQueryWindows, FilterAllMatching, FilterAllExcluding})
        connect(button, &QRadioButton::toggled, this, &TFilterWin::FilterAllWindowsClick);
    return page;
}

QWidget* TFilterWin::BuildActionsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    ActionNop = AddCheckBox(layout, page, QStringLiteral("&Do nothing"));
    ActionHide = AddCheckBox(layout, page, QStringLiteral("&Hide line"));
    ActionHighlight = AddCheckBox(layout, page, QStringLiteral("H&ighlight line"));
    auto* colourRow = new QHBoxLayout;
    ActionChangeColor = new QCheckBox(QStringLiteral("&Change line colour:"), page);
    ActionColor = new TColourPanel(page);
    ActionColor->setEnabled(false);
    colourRow->addWidget(ActionChangeColor);
    colourRow->addWidget(ActionColor);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);
    ActionPrintActive = AddCheckBox(layout, page, QStringLiteral("&Print on active window"));
    ActionPlaySound = AddCheckBox(layout, page, QStringLiteral("Play &sound"));

    // The separate panel gives beep and file a parent of their own, so they exclude each other and
    // no other button.
    auto* soundPanel = new QWidget(page);
    auto* sound = new QGridLayout(soundPanel);
    sound->setContentsMargins(20, 0, 0, 0);
    PlaySoundBeep = new QRadioButton(QStringLiteral("Standard beep"), soundPanel);
    PlaySoundFile = new QRadioButton(QStringLiteral("Play file"), soundPanel);
    PlaySoundFileName = new TFileEdit(
        soundPanel, TFileEdit::Mode::OpenFile, QStringLiteral("Sound files (*.wav)"), QStringLiteral("wav"));
    PlaySoundTest = new QPushButton(QStringLiteral("Test"), soundPanel);
    // Push buttons in a QDialog are auto-default, so without this Enter could trigger the sound
    // test instead of the dialog's default button.
    PlaySoundTest->setAutoDefault(false);
    PlaySoundBeep->setChecked(true);
    for (QWidget* control :
        std::initializer_list<QWidget*>{PlaySoundBeep, PlaySoundFile, PlaySoundFileName, PlaySoundTest})
        control->setEnabled(false);
    sound->addWidget(PlaySoundBeep, 0, 0, 1, 3);
    sound->addWidget(PlaySoundFile, 1, 0);
    sound->addWidget(PlaySoundFileName, 1, 1);
    sound->addWidget(PlaySoundTest, 1, 2);
    layout->addWidget(soundPanel);
    ActionFlashStatusBar = AddCheckBox(layout, page, QStringLiteral("&Flash the status bar button"));
    ActionStop = AddCheckBox(layout, page, QStringLiteral("S&top processing filters"));
    layout->addStretch(1);

    // clicked, unlike toggled, is not emitted by setChecked. Loading the filter therefore runs
    // none of these handlers, and FormShow has to call them itself.
    connect(ActionNop, &QCheckBox::clicked, this, &TFilterWin::ActionNopClick);
    connect(ActionPlaySound, &QCheckBox::clicked, this, &TFilterWin::ActionPlaySoundClick);
    connect(ActionChangeColor, &QCheckBox::clicked, this, &TFilterWin::ActionChangeColorClick);
    connect(PlaySoundBeep, &QRadioButton::clicked, this, &TFilterWin::PlaySoundFileClick);
    connect(PlaySoundFile, &QRadioButton::clicked, this, &TFilterWin::PlaySoundFileClick);
    connect(PlaySoundTest, &QPushButton::clicked, this, &TFilterWin::PlaySoundTestClick);
    return page;
}

// Loads every control from the filter, then brings the enabled states in line. The handlers read
// the check marks, so they must come after the values they depend on.
void TFilterWin::FormShow()
{
    Pages->setCurrentIndex(0);
    ShowBytes(*FilterName, filter_.Name);
    ShowBytes(*FilterWhat, filter_.Filter);
    ShowBytes(*AllMatchingText, filter_.WinMatching);
    ShowBytes(*AllExcludingText, filter_.WinExcluding);
    PlaySoundFileName->ShowBytes(filter_.Sound);
    const std::vector<std::pair<QAbstractButton*, int>> applyOn = {
        {FilterAllWindows, ApplyOnAllWindows},   {FilterQueryWindows, ApplyOnQueryWindows},
        {FilterChanWindows, ApplyOnChanWindows}, {FilterAllMatching, ApplyOnAllMatching},
        {FilterAllExcluding, ApplyOnAllExcluding},
    };
    // A value no button stands for leaves "All windows".
    if (filter_.ApplyOn <= ApplyOnAllExcluding)
        CheckValue(applyOn, filter_.ApplyOn);
    // Called directly because toggled stays silent when the wanted button is already checked, as
    // with "All windows" on a fresh dialog.
    FilterAllWindowsClick();
    const FlagSet& actions = filter_.Actions;
    // "Do nothing" has no flag of its own: it is derived from the action bits here, and OkClick
    // stores it by clearing them.
    ActionNop->setChecked(!actions.IsSet(kFilterActionBits));
    ActionHide->setChecked(actions.IsSet(FilterHide));
    ActionHighlight->setChecked(actions.IsSet(FilterHighlight));
    ActionChangeColor->setChecked(actions.IsSet(FilterChangeColor));
    ActionPrintActive->setChecked(actions.IsSet(FilterPrintActive));
    ActionPlaySound->setChecked(actions.IsSet(FilterPlaySound));
    ActionFlashStatusBar->setChecked(actions.IsSet(FilterFlashStatusBar));
    ActionStop->setChecked(actions.IsSet(FilterStop));
    ActionColor->SetColour(filter_.ColorToSet);
    (actions.IsSet(FilterSoundBeep) ? PlaySoundBeep : PlaySoundFile)->setChecked(true);
    // Runs once all boxes and both sound buttons are set. With "Play sound" ticked and the beep
    // chosen, for example, the two radio buttons end up enabled, while the file name and Test stay
    // disabled.
    ActionNopClick();
    ActionPlaySoundClick();
}

// A disabled field keeps its text, so switching to another choice and back loses nothing.
void TFilterWin::FilterAllWindowsClick()
{
    AllMatchingText->setEnabled(FilterAllMatching->isChecked());
    AllExcludingText->setEnabled(FilterAllExcluding->isChecked());
}

// Changes enabled states only. The other boxes keep their check marks, so unticking "Do nothing"
// brings back the earlier selection.
void TFilterWin::ActionNopClick()
{
    const bool acting = !ActionNop->isChecked();
    for (QCheckBox* box :
         {ActionHide, ActionHighlight, ActionChangeColor, ActionPrintActive, ActionPlaySound, ActionFlashStatusBar})
        box->setEnabled(acting);
    // Returns before the two handlers below, which look only at their own boxes and would enable
    // the sound and colour controls again.
    if (!acting) {
        for (QWidget* control : std::initializer_list<QWidget*>{
                 PlaySoundBeep, PlaySoundFile, PlaySoundFileName, PlaySoundTest, ActionColor})
            control->setEnabled(false);
        return;
    }
    // The dependent controls are enabled only if their own box is ticked too, so each handler
    // decides for its part.
    ActionPlaySoundClick();
    ActionChangeColorClick();
}

void TFilterWin::ActionPlaySoundClick()
{
    const bool playing = ActionPlaySound->isChecked();
    PlaySoundBeep->setEnabled(playing);
    PlaySoundFile->setEnabled(playing);
    // With sound on, the file name and Test still depend on the radio buttons, so that choice is
    // left to PlaySoundFileClick.
    if (playing) {
        PlaySoundFileClick();
        return;
    }
    PlaySoundFileName->setEnabled(false);
    PlaySoundTest->setEnabled(false);
}

// Reads only the radio button, not "Play sound", so a call from code is right only while that box
// is ticked.
void TFilterWin::PlaySoundFileClick()
{
    const bool file = PlaySoundFile->isChecked();
    PlaySoundFileName->setEnabled(file);
    PlaySoundTest->setEnabled(file);
}

void TFilterWin::ActionChangeColorClick()
{
    ActionColor->setEnabled(ActionChangeColor->isChecked());
}

void TFilterWin::PlaySoundTestClick()
{
    // Plays the name now in the field, so a file can be tried before OK; the filter itself is not
    // touched.
    SoundPlayer().Play(PlaySoundFileName->Bytes());
}

// Writes all controls back, disabled ones included. Both caption patterns and the sound file
// survive even when the current choices do not use them.
void TFilterWin::OkClick()
{
    filter_.Name = FieldBytes(*FilterName);
    filter_.Filter = FieldBytes(*FilterWhat);
    filter_.WinMatching = FieldBytes(*AllMatchingText);
    filter_.WinExcluding = FieldBytes(*AllExcludingText);
    filter_.Sound = PlaySoundFileName->Bytes();
    // The first checked in this order.
    const std::pair<QRadioButton*, std::uint8_t> applyOn[] = {
        {FilterAllWindows, ApplyOnAllWindows},   {FilterChanWindows, ApplyOnChanWindows},
        {FilterQueryWindows, ApplyOnQueryWindows}, {FilterAllMatching, ApplyOnAllMatching},
        {FilterAllExcluding, ApplyOnAllExcluding},
    };
    // If no button were checked, the loop would end without a match and ApplyOn would keep its old
    // value.
    for (const auto& [button, value] : applyOn) {
        if (button->isChecked()) {
            filter_.ApplyOn = value;
            break;
        }
    }
    // A reference, so the flags change in place. The else branch sets just the bits it names;
    // FilterEnabled is not among them, as the filters page writes that one from its row's check
    // box.
    FlagSet& actions = filter_.Actions;
    if (ActionNop->isChecked()) {
        actions.Clear(kFilterActionBits);
    } else {
        actions.SetTo(FilterHide, ActionHide->isChecked());
        actions.SetTo(FilterHighlight, ActionHighlight->isChecked());
        actions.SetTo(FilterChangeColor, ActionChangeColor->isChecked());
        actions.SetTo(FilterPrintActive, ActionPrintActive->isChecked());
        actions.SetTo(FilterPlaySound, ActionPlaySound->isChecked());
        actions.SetTo(FilterFlashStatusBar, ActionFlashStatusBar->isChecked());
        actions.SetTo(FilterStop, ActionStop->isChecked());
    }
    // Outside the branch on purpose of keeping the beep or file choice: it is stored even with "Do
    // nothing" ticked or "Play sound" off, and FormShow reads it back the same way.
    actions.SetTo(FilterSoundBeep, PlaySoundBeep->isChecked());
    // The colour is kept too, whether or not "Change line colour" is ticked.
    filter_.ColorToSet = ActionColor->Colour();
    accept();
}
