/*
 * Edits a ColorSet that belongs to the caller, writing each change into it at once and then
 * repainting the preview. Fill has to run first: until then working_ is null, and the handlers
 * that need it return early. The current row of ColoursList is the entry number passed to the
 * ColorSet. The named sets are sections of one ini file; names_ mirrors the section names, and
 * SetName turns the text of the combo box back into one of them for loading, saving and deleting.
 */
#include "windows/options/ColoursPage.h"

#include "irc/MyIniFile.h"
#include "platform/DisplayText.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "settings/ColorSet.h"
#include "windows/view/IRCList.h"
#include "windows/options/ColourPanel.h"
#include "windows/options/OptionsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The position is the entry number in the ColorSet: "Normal" is 0, "Highlight" 22 and the event
// labels 29. Reordering would attach names to the wrong colours, and too few strings would still
// compile, with null pointers at the end.
const char* const kEntries[TColoursPage::kEntryCount] = {
    "Normal", "Message", "Own message", "Join", "Part", "Quit", "CTCP", "DCC", "DCC Chat", "Info",
    "Error", "Nick changes", "MOTD", "Action", "Wallops", "Topic", "Kick", "Mode", "Notify", "Notice",
    "Invite", "Whois", "Highlight", "Local messages", "Text background", "Nick background",
    "Timestamp background", "Nick", "Timestamp", "Event labels (\xC2\xAB...\xC2\xBB)",
};

// A null nick marks a line without one; BuildPreview passes it on as nullopt.
struct PreviewRow {
    const char* nick;
    const char* text;
    TIRCEvent kind;
};

constexpr PreviewRow kPreviewRows[] = {
    {nullptr, "You are now talking in #testchannel", EvInfo},
    {nullptr, "Modes for #testchannel are secret, no external messages", EvMode},
    {nullptr, "Topic for #testchannel is \"Test\"", EvTopic},
    {"User1", "Hi!", EvOwnMessage},
    {nullptr, "User2 has joined #testchannel", EvJoin},
    {"User2", "Hello User1!", EvMessage},
    {nullptr, "User3 feels a little bored", EvAction},
    {nullptr, "Received CTCP VERSION from User3", EvCTCP},
    {nullptr, "User2 left #testchannel (Bye)", EvPart},
    {nullptr, "Offering file to User3", EvDCC},
    {nullptr, "User3 has quit IRC (puff!)", EvQuit},
    {nullptr, "User4 has been kicked from #testchannel by User1 (out!)", EvKick},
};

}  // namespace

TColoursPage::TColoursPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    ColoursList = new QListWidget(this);
    for (const char* entry : kEntries)
        ColoursList->addItem(QString::fromUtf8(entry));
    top->addWidget(ColoursList, 1);

    auto* style = new QVBoxLayout;
    PanelColour = new TColourPanel(this);
    style->addWidget(BuddyLabel(this, QStringLiteral("Use colour:"), PanelColour));
    style->addWidget(PanelColour);
    ColoursBold = AddCheckBox(style, this, QStringLiteral("&Bold"));
    ColoursItalic = AddCheckBox(style, this, QStringLiteral("&Italic"));

    auto* sets = new QGroupBox(QStringLiteral("Colo&ur set"), this);
    auto* setsLayout = new QGridLayout(sets);
    ColoursSetName = new QComboBox(sets);
    ColoursSetName->setEditable(true);
    // With NoInsert, pressing Enter does not add the typed text to the list. Items come in through
    // ShowNames alone, which keeps the box in step with names_.
    ColoursSetName->setInsertPolicy(QComboBox::NoInsert);
    ColoursLoad = new QPushButton(QStringLiteral("&Load"), sets);
    ColoursSave = new QPushButton(QStringLiteral("&Save"), sets);
    ColoursDelete = new QPushButton(QStringLiteral("&Delete"), sets);
    setsLayout->addWidget(ColoursSetName, 0, 0, 1, 3);
    setsLayout->addWidget(ColoursLoad, 1, 0);
    setsLayout->addWidget(ColoursSave, 1, 1);
    setsLayout->addWidget(ColoursDelete, 1, 2);
    // No name is entered yet, so the buttons start disabled. Turning autoDefault off keeps Enter
    // in a surrounding dialog from pressing one of them.
    for (QPushButton* button : {ColoursLoad, ColoursSave, ColoursDelete}) {
        button->setEnabled(false);
        button->setAutoDefault(false);
    }
    style->addWidget(sets);
    style->addStretch(1);
    top->addLayout(style);
    layout->addLayout(top, 1);

    PanelColoursExample = new QWidget(this);
    PanelColoursExample->setMinimumHeight(150);
    auto* example = new QVBoxLayout(PanelColoursExample);
    example->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelColoursExample, 1);

    connect(ColoursList, &QListWidget::currentRowChanged, this, &TColoursPage::ColoursListClick);
    connect(PanelColour, &TColourPanel::Picked, this, &TColoursPage::PanelColourPicked);
    // clicked, unlike toggled, is not emitted by setChecked. ColoursListClick can therefore show
    // an entry's style without writing it back to the set.
    connect(ColoursBold, &QCheckBox::clicked, this, &TColoursPage::ColoursBoldClick);
    connect(ColoursItalic, &QCheckBox::clicked, this, &TColoursPage::ColoursItalicClick);
    connect(ColoursSetName, &QComboBox::editTextChanged, this, &TColoursPage::ColoursSetNameChange);
    connect(ColoursLoad, &QPushButton::clicked, this, &TColoursPage::ColoursLoadClick);
    connect(ColoursSave, &QPushButton::clicked, this, &TColoursPage::ColoursSaveClick);
    connect(ColoursDelete, &QPushButton::clicked, this, &TColoursPage::ColoursDeleteClick);
}

void TColoursPage::Fill(ColorSet& working)
{
    working_ = &working;
    const MyIniFile file(ColorSetFilePath());
    names_ = file.SectionNames();
    // ColoursSaveClick inserts with the same comparison, and its binary search relies on this
    // order.
    std::sort(names_.begin(), names_.end(), AlphabeticallyBefore);
    ShowNames(QString());
    BuildPreview();
    ColoursList->setCurrentRow(0);
    // setCurrentRow emits currentRowChanged only if the row really changes. The direct call shows
    // the first entry even when it was already current.
    ColoursListClick();
}

void TColoursPage::BuildPreview()
{
    // The list receives the working set itself, not a copy, so after a change the handlers only
    // have to call update(). Each call adds another list to the layout, so this should run once
    // per page.
    preview_ = new TIRCList(PanelColoursExample, nullptr, working_);
    preview_->ShowNick(true);
    preview_->ShowTimestamp(true);
    for (const PreviewRow& row : kPreviewRows)
        preview_->AddRow(row.nick ? std::optional<std::string_view>(row.nick) : std::nullopt, row.text, row.kind);
    PanelColoursExample->layout()->addWidget(preview_);
}

int TColoursPage::ChosenEntry() const
{
    // This is -1 while no row is current, which the callers check before using it as an entry
    // number.
    return ColoursList->currentRow();
}

void TColoursPage::ColoursListClick()
{
    const int entry = ChosenEntry();
    if (entry < 0 || !working_)
        return;
    PanelColour->SetColour(working_->GetColor(entry));
    ColoursBold->setChecked(working_->IsBold(entry));
    ColoursItalic->setChecked(working_->IsItalic(entry));
}

void TColoursPage::PanelColourPicked(std::uint32_t colour)
{
    const int entry = ChosenEntry();
    if (entry < 0 || !working_)
        return;
    working_->SetColor(entry, colour);
    if (preview_)
        preview_->update();
}

void TColoursPage::ColoursBoldClick()
{
    const int entry = ChosenEntry();
    if (entry < 0 || !working_)
        return;
    working_->SetBold(entry, ColoursBold->isChecked());
    if (preview_)
        preview_->update();
}

void TColoursPage::ColoursItalicClick()
{
    const int entry = ChosenEntry();
    if (entry < 0 || !working_)
        return;
    working_->SetItalic(entry, ColoursItalic->isChecked());
    if (preview_)
        preview_->update();
}

std::string TColoursPage::SetName() const
{
    const QString typed = ColoursSetName->currentText();
    // The box shows decoded text, and encoding that again need not give the section's original
    // bytes, so a listed name is returned as stored. The match is exact: with "Dark" listed,
    // "dark" is not found here and is returned as typed.
    for (const std::string& name : names_)
        if (DecodeForDisplay(name) == typed)
            return name;
    return typed.toUtf8().toStdString();
}

void TColoursPage::ShowNames(const QString& typed)
{
    // Keeps the rebuilding from calling ColoursSetNameChange for each intermediate text. A caller
    // that leaves the box with a different text has to update the buttons itself, as
    // ColoursDeleteClick does.
    const QSignalBlocker blocker(ColoursSetName);
    ColoursSetName->clear();
    for (const std::string& name : names_)
        ColoursSetName->addItem(DecodeForDisplay(name));
    // Adding the first item to an empty combo box makes it current. This undoes that, so that the
    // box shows just the text passed in.
    ColoursSetName->setCurrentIndex(-1);
    ColoursSetName->setEditText(typed);
}

void TColoursPage::ColoursSetNameChange()
{
    const bool named = !ColoursSetName->currentText().isEmpty();
    for (QPushButton* button : {ColoursLoad, ColoursSave, ColoursDelete})
        button->setEnabled(named);
}

void TColoursPage::ColoursLoadClick()
{
    const std::string name = SetName();
    if (name.empty() || !working_)
        return;
    const MyIniFile file(ColorSetFilePath());
    working_->LoadFromIni(file, name);
    // The colour panel and check boxes still show the old set, so the current entry is read again.
    ColoursListClick();
    if (preview_)
        preview_->update();
}

void TColoursPage::ColoursSaveClick()
{
    const std::string name = SetName();
    if (name.empty() || !working_)
        return;
    // The folder of the colour set file may not exist before the first save.
    EnsureFolder(ColorSetFilePath().parent_path());
    {
        MyIniFile file(ColorSetFilePath());
        working_->SaveToIni(file, name);
    }
    // Case is ignored here, unlike in SetName: saving "dark" while "Dark" is listed adds no second
    // item.
    const bool listed = std::any_of(names_.begin(), names_.end(),
                                    [&](const std::string& known) { return EqualsNoCase(known, name); });
    if (!listed) {
        // Inserting at the upper bound keeps names_ sorted without a new sort: "Green" goes
        // between "Blue" and "Red".
        names_.insert(std::upper_bound(names_.begin(), names_.end(), name, AlphabeticallyBefore), name);
        ShowNames(ColoursSetName->currentText());
    }
}

void TColoursPage::ColoursDeleteClick()
{
    const std::string name = SetName();
    // working_ is not checked because deletion touches only the file and the list; the colours
    // being edited stay as they are.
    if (name.empty())
        return;
    {
        MyIniFile file(ColorSetFilePath());
        file.EraseSection(name);
    }
    std::erase_if(names_, [&](const std::string& known) { return EqualsNoCase(known, name); });
    ShowNames(QString());
    // ShowNames blocked the signal while it emptied the box, so the three buttons are disabled
    // through this direct call.
    ColoursSetNameChange();
}
