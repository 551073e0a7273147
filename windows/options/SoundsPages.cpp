/*
 * Builds two preference pages and moves their values between widgets and a TPrefs. In both, the
 * constructor makes the controls from constant tables, Fill shows the preferences and Store writes
 * the widgets back; edits reach the preferences only through Store. Array positions carry the
 * meaning: a row of the sound page is a SoundEvent value, and a group of the double-click page is
 * the place number given to GetDblClickAction. A click handler on each page disables what the
 * current choice does not use, and Fill calls it too, because checking a button from code does not
 * emit clicked.
 */
#include "windows/options/SoundsPages.h"

#include "platform/sound/SoundPlayer.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/FileEdit.h"
#include "windows/options/OptionsControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Indexed by slot. Fill and Store cast the same slot to SoundEvent, so the captions must stay in
// the order of that enum's values.
const char* const kSoundCaptions[kSoundSlotCount] = {
    "&Invites", "&Notices", "&Kicks", "&Disconnections", "&Private messages", "DCC &offers",
    "DCC transfer &failures", "DCC &send complete", "DCC &recv complete", "No&tify",
};

const QString kSoundFilter = QStringLiteral("Sound files (*.wav)");

struct PlaceText {
    const char* heading;
    std::vector<std::pair<const char*, int>> buttons;  // without "Execute command"
    const char* callCommand;
    const char* hint;
};

// Indexed by place number, which Fill and Store also pass to GetDblClickAction; reordering the
// entries would attach stored actions to the wrong group. The %s in a hint is plain tooltip text
// and is not formatted here.
const PlaceText kPlaces[4] = {
    {"Double click on the nick list",
     {{"Perform /&WHOIS", DblClickDefault}, {"&Open a query window", DblClickOpenQuery}},
     "&Execute command:",
     "Enter the command to execute.\r\n \r\n%s will be replaced with the selected nick."},
    {"Double click on channel",
     {{"Edit the c&hannel properties", DblClickDefault}},
     "E&xecute command:",
     "Enter the command to execute.\r\n \r\n%s will be replaced with the channel name."},
    {"Double click on query",
     {{"Perform /&WHOIS", DblClickDefault}},
     "&Exec&ute command:",
     "Enter the command to execute.\r\n \r\n%s will be replaced with the target nick."},
    {"Double click on server status",
     {{"&Show server statistics", DblClickDefault}},
     "Execu&te command:",
     "Enter the command to execute.\r\n \r\n%s will be replaced with the server name."},
};

}  // namespace

TSoundsPage::TSoundsPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Event sounds"), this);
    auto* grid = new QGridLayout(group);
    for (std::size_t slot = 0; slot < kSoundSlotCount; ++slot) {
        Boxes[slot] = new QCheckBox(QString::fromLatin1(kSoundCaptions[slot]), group);
        Files[slot] = new TFileEdit(group, TFileEdit::Mode::OpenFile, kSoundFilter, QStringLiteral("wav"));
        PlayButtons[slot] = new QPushButton(QStringLiteral("Play"), group);
        // Keeps Enter in a surrounding dialog from pressing Play while that button has the focus.
        PlayButtons[slot]->setAutoDefault(false);
        Files[slot]->setEnabled(false);
        PlayButtons[slot]->setEnabled(false);
        const int row = static_cast<int>(slot);
        grid->addWidget(Boxes[slot], row, 0);
        grid->addWidget(Files[slot], row, 1);
        grid->addWidget(PlayButtons[slot], row, 2);
        connect(Boxes[slot], &QCheckBox::clicked, this, [this, row] { SoundsClick(row); });
        connect(PlayButtons[slot], &QPushButton::clicked, this, [this, row] { SoundsPlayClick(row); });
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    layout->addStretch(1);
}

void TSoundsPage::Fill(const TPrefs& prefs)
{
    const SoundsMgr& sounds = prefs.GetSounds();
    for (std::size_t slot = 0; slot < kSoundSlotCount; ++slot) {
        const auto event = static_cast<SoundEvent>(slot);
        Files[slot]->ShowBytes(sounds.GetFile(event));
        Boxes[slot]->setChecked(sounds.IsActive(event));
        SoundsClick(static_cast<int>(slot));
    }
}

void TSoundsPage::Store(TPrefs& prefs) const
{
    // The file is written for an unchecked box too, so switching a sound off does not lose its
    // path.
    for (std::size_t slot = 0; slot < kSoundSlotCount; ++slot)
        prefs.GetSounds().Set(static_cast<SoundEvent>(slot), Files[slot]->Bytes(), Boxes[slot]->isChecked());
}

void TSoundsPage::SoundsClick(int slot)
{
    const auto i = static_cast<std::size_t>(slot);
    Files[i]->setEnabled(Boxes[i]->isChecked());
    PlayButtons[i]->setEnabled(Boxes[i]->isChecked());
}

void TSoundsPage::SoundsPlayClick(int slot)
{
    SoundPlayer().Play(Files[static_cast<std::size_t>(slot)]->Bytes());
}

TDoubleClickPage::TDoubleClickPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    for (int place = 0; place < 4; ++place) {
        const PlaceText& text = kPlaces[place];
        DblClickPlaceControls& controls = Places[static_cast<std::size_t>(place)];
        // Radio buttons with the same parent exclude each other, so one group box per place gives
        // four independent choices.
        auto* group = new QGroupBox(QString::fromLatin1(text.heading), this);
        auto* grid = new QGridLayout(group);
        int row = 0;
        for (const auto& [caption, kind] : text.buttons) {
            auto* button = new QRadioButton(QString::fromLatin1(caption), group);
            // Spans both columns; only the command row needs the second one, for its edit. The
            // nick list fills rows 0 and 1, so its command goes to row 2, while the other places
            // have theirs in row 1.
            grid->addWidget(button, row++, 0, 1, 2);
            controls.kinds.emplace_back(button, kind);
        }
        controls.callCommand = new QRadioButton(QString::fromLatin1(text.callCommand), group);
        // Listed with the others so that Fill and Store can treat the command as just another
        // kind.
        controls.kinds.emplace_back(controls.callCommand, DblClickCallCommand);
        controls.command = new QLineEdit(group);
        controls.command->setToolTip(QString::fromLatin1(text.hint));
        grid->addWidget(controls.callCommand, row, 0);
        grid->addWidget(controls.command, row, 1);
        grid->setColumnStretch(1, 1);
        layout->addWidget(group);
        // Every button of the group is connected, since choosing a different one has to disable
        // the command edit again.
        for (const auto& [button, kind] : controls.kinds)
            connect(button, &QAbstractButton::clicked, this, [this, place] { CallCmdClick(place); });
    }
    layout->addStretch(1);
}

void TDoubleClickPage::Fill(const TPrefs& prefs)
{
    for (int place = 0; place < 4; ++place) {
        const DblClickAction& action = prefs.GetDblClickAction(place);
        DblClickPlaceControls& controls = Places[static_cast<std::size_t>(place)];
        CheckValue(controls.kinds, action.Kind);
        ShowBytes(*controls.command, action.Command);
        CallCmdClick(place);
    }
}

void TDoubleClickPage::Store(TPrefs& prefs) const
{
    for (int place = 0; place < 4; ++place) {
        DblClickAction& action = prefs.GetDblClickAction(place);
        const DblClickPlaceControls& controls = Places[static_cast<std::size_t>(place)];
        // At most one button of a place is checked, so Kind is either replaced by that button's
        // kind or left as it was.
        for (const auto& [button, kind] : controls.kinds)
            if (button->isChecked())
                action.Kind = static_cast<std::uint8_t>(kind);
        action.Command = FieldBytes(*controls.command);
    }
}

void TDoubleClickPage::CallCmdClick(int place)
{
    const DblClickPlaceControls& controls = Places[static_cast<std::size_t>(place)];
    controls.command->setEnabled(controls.callCommand->isChecked());
}
