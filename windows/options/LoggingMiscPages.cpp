/*
 * Both pages build their controls in the constructor, load them in Fill and write them back in
 * Store; a change made by the user stays in the controls until then. The logging page has no
 * dependent controls. On the miscellaneous page, small click handlers enable or disable the fields
 * that depend on a check box or radio button. They are connected to signals that only clicks
 * raise, so Fill has to call them itself once the values are in place.
 */
#include "windows/options/LoggingMiscPages.h"

#include "platform/sound/SoundPlayer.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/FileEdit.h"
#include "windows/options/OptionsControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

TLoggingPage::TLoggingPage(QWidget* parent) : QWidget(parent)
{
    // The mnemonics within this page are all different (D, N, T, S, H, Q, U); a new caption needs
    // a free letter, or its key becomes ambiguous.
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    LogDirectory = new TFileEdit(this, TFileEdit::Mode::Folder);
    LogNameFormat = new QLineEdit(this);
    // A form row given a ready-made label doesn't link it to its field, so BuddyLabel does, and
    // the mnemonic then moves the focus there.
    form->addRow(BuddyLabel(this, QStringLiteral("&Directory"), LogDirectory), LogDirectory);
    form->addRow(BuddyLabel(this, QStringLiteral("&Name format"), LogNameFormat), LogNameFormat);
    layout->addLayout(form);
    auto* placeholders = new QGroupBox(QStringLiteral("Available placeholders"), this);
    auto* placeholderLayout = new QHBoxLayout(placeholders);
    placeholderLayout->addWidget(new QLabel(QStringLiteral("%d    Day\r\n%m   Month\r\n%y    Year"), placeholders));
    placeholderLayout->addWidget(
        new QLabel(QStringLiteral("%t     Target (nick or channel)\r\n%s     Server"), placeholders));
    layout->addWidget(placeholders);
    LogTimestamp = AddCheckBox(layout, this, QStringLiteral("&Timestamp logs"));
    LogStripCodes = AddCheckBox(layout, this, QStringLiteral("&Strip codes"));
    auto* always = new QGroupBox(QStringLiteral("Always log:"), this);
    auto* alwaysLayout = new QVBoxLayout(always);
    LogChannels = AddCheckBox(alwaysLayout, always, QStringLiteral("C&hannels"));
    LogQueries = AddCheckBox(alwaysLayout, always, QStringLiteral("&Queries"));
    LogServers = AddCheckBox(alwaysLayout, always, QStringLiteral("Servers stat&us"));
    layout->addWidget(always);
    // The stretch takes the spare height, which keeps the groups together at the top of a tall
    // page.
    layout->addStretch(1);
}

void TLoggingPage::Fill(const TPrefs& prefs)
{
    // Directory and name format are bytes in the preferences; ShowBytes and its counterparts in
    // Store convert at the edge of the controls.
    LogDirectory->ShowBytes(prefs.GetLogsDir());
    ShowBytes(*LogNameFormat, prefs.GetLogNameFormat());
    LogTimestamp->setChecked(prefs.GetLogTimestamp());
    LogStripCodes->setChecked(prefs.GetLogStripCodes());
    LogChannels->setChecked(prefs.GetLogChannels());
    LogQueries->setChecked(prefs.GetLogQueries());
    LogServers->setChecked(prefs.GetLogServers());
}

// Writes each field as it stands, with no check of its own: an empty directory or a format without
// placeholders goes through unchanged.
void TLoggingPage::Store(TPrefs& prefs) const
{
    prefs.SetLogsDir(LogDirectory->Bytes());
    prefs.SetLogNameFormat(FieldBytes(*LogNameFormat));
    prefs.SetLogTimestamp(LogTimestamp->isChecked());
    prefs.SetLogStripCodes(LogStripCodes->isChecked());
    prefs.SetLogChannels(LogChannels->isChecked());
    prefs.SetLogQueries(LogQueries->isChecked());
    prefs.SetLogServers(LogServers->isChecked());
}

TMiscPage::TMiscPage(QWidget* parent) : QWidget(parent)
{
    // The mnemonics are distinct across the three groups (E, S, O, B, W, R, D, A, H, Y), so a new
    // caption must avoid these letters.
    auto* layout = new QVBoxLayout(this);
    auto* catcher = new QGroupBox(QStringLiteral("URL Catcher"), this);
    auto* catcherLayout = new QGridLayout(catcher);
    URLCatcherEnable = new QCheckBox(QStringLiteral("&Enable the URL catcher"), catcher);
    URLSave = new QCheckBox(QStringLiteral("&Save the URLs in"), catcher);
    URLFile
        = new TFileEdit(catcher, TFileEdit::Mode::SaveFile, QStringLiteral("Ini files (*.ini)"), QStringLiteral("ini"));
    URLNewBrowser = new QCheckBox(QStringLiteral("&Open web sites in a new browser window"), catcher);
    URLBrowser = new TFileEdit(catcher, TFileEdit::Mode::OpenFile);
    catcherLayout->addWidget(URLCatcherEnable, 0, 0, 1, 2);
    catcherLayout->addWidget(URLSave, 1, 0);
    catcherLayout->addWidget(URLFile, 1, 1);
    catcherLayout->addWidget(URLNewBrowser, 2, 0, 1, 2);
    catcherLayout->addWidget(BuddyLabel(catcher, QStringLiteral("using this &browser"), URLBrowser), 3, 0);
    catcherLayout->addWidget(URLBrowser, 3, 1);
    // Only the second column grows, so extra width goes to the two file fields and not to the
    // captions.
    catcherLayout->setColumnStretch(1, 1);
    layout->addWidget(catcher);

    auto* channels = new QGroupBox(QStringLiteral("Channel management"), this);
    auto* channelsLayout = new QGridLayout(channels);
    WhoOnJoin
        = new QCheckBox(QStringLiteral("Perform a /&WHO when joining a channel, if there are less than"), channels);
    WhoOnJoinMaxUsers = new QSpinBox(channels);
    // A spin box starts with the range 0 to 99 and would cut a larger stored limit down to 99, so
    // the range is widened before Fill sets a value.
    WhoOnJoinMaxUsers->setRange(0, std::numeric_limits<int>::max());
    MiscRejoin = new QCheckBox(QStringLiteral("&Rejoin channels when kicked out"), channels);
    channelsLayout->addWidget(WhoOnJoin, 0, 0);
    channelsLayout->addWidget(WhoOnJoinMaxUsers, 0, 1);
    channelsLayout->addWidget(new QLabel(QStringLiteral("users"), channels), 0, 2);
    channelsLayout->addWidget(MiscRejoin, 1, 0, 1, 3);
    layout->addWidget(channels);

    auto* pager = new QGroupBox(QStringLiteral("Pager"), this);
    auto* pagerLayout = new QGridLayout(pager);
    // The three radio buttons have the same parent, which is what makes Qt treat them as one
    // exclusive group.
    PagerNever = new QRadioButton(QStringLiteral("&Disable"), pager);
    PagerAlways = new QRadioButton(QStringLiteral("&Always enabled"), pager);
    PagerAway = new QRadioButton(QStringLiteral("Enable only w&hen away"), pager);
    PagerSound
        = new TFileEdit(pager, TFileEdit::Mode::OpenFile, QStringLiteral("Sound files (*.wav)"), QStringLiteral("wav"));
    PagerSoundTest = new QPushButton(QStringLiteral("Test"), pager);
    // In a dialog a push button may act as the default for Enter; switching that off keeps Enter
    // from playing the sound.
    PagerSoundTest->setAutoDefault(false);
    pagerLayout->addWidget(PagerNever, 0, 0, 1, 3);
    pagerLayout->addWidget(PagerAlways, 1, 0, 1, 3);
    pagerLayout->addWidget(PagerAway, 2, 0, 1, 3);
    pagerLayout->addWidget(BuddyLabel(pager, QStringLiteral("Pla&y sound"), PagerSound), 3, 0);
    pagerLayout->addWidget(PagerSound, 3, 1);
    pagerLayout->addWidget(PagerSoundTest, 3, 2);
    pagerLayout->setColumnStretch(1, 1);
    layout->addWidget(pager);
    layout->addStretch(1);

    // The clicked signal isn't raised by setChecked, so loading the values in Fill doesn't run the
    // handlers halfway through.
    connect(URLCatcherEnable, &QCheckBox::clicked, this, &TMiscPage::URLCatcherEnableClick);
    // Shares the handler of the box above, because the file field depends on both boxes.
    connect(URLSave, &QCheckBox::clicked, this, &TMiscPage::URLCatcherEnableClick);
    connect(URLNewBrowser, &QCheckBox::clicked, this, &TMiscPage::URLNewBrowserClick);
    connect(WhoOnJoin, &QCheckBox::clicked, this, &TMiscPage::WhoOnJoinClick);
    for (QRadioButton* button : {PagerNever, PagerAlways, PagerAway})
        connect(button, &QRadioButton::clicked, this, &TMiscPage::PagerChoiceClick);
    connect(PagerSoundTest, &QPushButton::clicked, this, &TMiscPage::PagerSoundTestClick);
}

void TMiscPage::Fill(const TPrefs& prefs)
{
    URLCatcherEnable->setChecked(prefs.GetURLCatcherEnable());
    URLSave->setChecked(prefs.GetURLSave());
    URLFile->ShowBytes(prefs.GetURLCatcherFile());
    URLNewBrowser->setChecked(prefs.GetURLNewBrowser());
    URLBrowser->ShowBytes(prefs.GetBrowser());
    WhoOnJoin->setChecked(prefs.GetWhoOnJoin());
    // The stored limit is unsigned and can exceed what the spin box holds. The comparison is made
    // unsigned before the cast, so 3000000000 is shown as 2147483647 instead of turning negative.
    WhoOnJoinMaxUsers->setValue(static_cast<int>(std::min<std::uint32_t>(prefs.GetWhoOnJoinMaxUsers(),
                                                                           std::numeric_limits<int>::max())));
    MiscRejoin->setChecked(prefs.GetMiscRejoin());
    // The pairs tie each button to its stored number; Store has to use the same numbers.
    CheckValue({{PagerNever, 0}, {PagerAlways, 1}, {PagerAway, 2}}, prefs.GetPageWhen());
    PagerSound->ShowBytes(prefs.GetPagerSound());
    // The handlers read the check marks, so they run only after all of the values above have been
    // set.
    URLNewBrowserClick();
    URLCatcherEnableClick();
    WhoOnJoinClick();
    PagerChoiceClick();
}

void TMiscPage::Store(TPrefs& prefs) const
{
    // Values are read from disabled controls too, so switching off an option doesn't lose the
    // file, browser, limit or sound that goes with it.
    prefs.SetURLCatcherEnable(URLCatcherEnable->isChecked());
    prefs.SetURLSave(URLSave->isChecked());
    prefs.SetURLCatcherFile(URLFile->Bytes());
    prefs.SetURLNewBrowser(URLNewBrowser->isChecked());
    prefs.SetBrowser(URLBrowser->Bytes());
    prefs.SetWhoOnJoin(WhoOnJoin->isChecked());
    // The range starts at 0, so the value is never negative and the cast keeps it exact.
    prefs.SetWhoOnJoinMaxUsers(static_cast<std::uint32_t>(WhoOnJoinMaxUsers->value()));
    prefs.SetMiscRejoin(MiscRejoin->isChecked());
    // Mirrors the pairs in Fill: never is 0, always is 1. The remaining case, 2, stands for "when
    // away" and is also the result if no button is checked.
    prefs.SetPageWhen(PagerNever->isChecked() ? 0 : PagerAlways->isChecked() ? 1 : 2);
    prefs.SetPagerSound(PagerSound->Bytes());
}

void TMiscPage::URLCatcherEnableClick()
{
    const bool enabled = URLCatcherEnable->isChecked();
    URLSave->setEnabled(enabled);
    // Needs both boxes. With the catcher on and saving off, the save box can be used but the file
    // field is grey; with the catcher off, both are grey whatever the save box says.
    URLFile->setEnabled(enabled && URLSave->isChecked());
}

void TMiscPage::URLNewBrowserClick()
{
    // The browser field depends on this box alone, not on whether the catcher is enabled.
    URLBrowser->setEnabled(URLNewBrowser->isChecked());
}

void TMiscPage::WhoOnJoinClick()
{
    WhoOnJoinMaxUsers->setEnabled(WhoOnJoin->isChecked());
}

void TMiscPage::PagerChoiceClick()
{
    // Tests for "never" instead of the other two choices, so the sound controls are also usable
    // when no button is checked.
    const bool playing = !PagerNever->isChecked();
    PagerSound->setEnabled(playing);
    PagerSoundTest->setEnabled(playing);
}

void TMiscPage::PagerSoundTestClick()
{
    // Reads the field and not the preferences, so a newly chosen sound can be heard before it is
    // stored. The player is a temporary that lives for this one call.
    SoundPlayer().Play(PagerSound->Bytes());
}
