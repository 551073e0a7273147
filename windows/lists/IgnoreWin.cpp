/*
 * Shows the ignore entries as rows and edits the selected one through the controls beside the
 * list. Selecting a row fills the controls, and each change the user makes in them goes straight
 * into that row's copy of the entry. Adding builds a new row from the same controls. OK closes the
 * window first and then replaces the stored list with the rows. A hook on the stored list adds
 * rows for entries that arrive while the window is open, so OK keeps those too.
 */
#include "windows/lists/IgnoreWin.h"

#include "platform/DisplayText.h"
#include "settings/Prefs.h"
#include "windows/forms/DialogButtons.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/RecordItem.h"
#include "windows/forms/ReportList.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TIgnoreWin> IgnoreWin;

namespace {

using IgnoreRow = RecordItem<TIgnore>;

// Ties a check box to the event bit it stands for; the & in a caption marks its shortcut letter.
struct EventBox {
    const char* caption;
    std::uint32_t bit;
};

// An entry's position here is also its index in Events, so both must keep the same order and
// length.
constexpr EventBox kEventBoxes[TIgnoreWin::kEventBoxCount] = {
    {"&Channel messages", IgnoreChannel}, {"&Private messages", IgnorePrivate}, {"&Notices", IgnoreNotices},
    {"C&TCP", IgnoreCTCP},                {"&Invites", IgnoreInvite},           {"DCC &Files", IgnoreDCCFiles},
    {"DCC C&hat", IgnoreDCCChat},         {"&Actions", IgnoreActions},          {"Pa&ge requests", IgnorePage},
    {"Control co&des", IgnoreCodes},
};

}  // namespace

TIgnoreWin::TIgnoreWin(QWidget* owner) : TModelessDialog(owner, QStringLiteral("Ignore list"), kFormName, true)
{
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    List = NewReportList(this, {QStringLiteral("Mask")}, QAbstractItemView::SingleSelection);
    List->header()->hide();
    left->addWidget(List, 1);
    Enabled = new QCheckBox(QStringLiteral("&Enable the ignore list"), this);
    left->addWidget(Enabled);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    Mask = new QLineEdit(this);
    auto* maskLabel = new QLabel(QStringLiteral("&Mask"), this);
    maskLabel->setBuddy(Mask);
    right->addWidget(maskLabel);
    right->addWidget(Mask);
    auto* rowButtons = new QHBoxLayout;
    Add = new QPushButton(QStringLiteral("Add"), this);
    Remove = new QPushButton(QStringLiteral("Remove"), this);
    Add->setEnabled(false);
    Remove->setEnabled(false);
    rowButtons->addWidget(Add);
    rowButtons->addWidget(Remove);
    right->addLayout(rowButtons);
    Exclude = new QCheckBox(QStringLiteral("E&xclude"), this);
    right->addWidget(Exclude);
    auto* events = new QGroupBox(QStringLiteral("Ignore these events"), this);
    auto* grid = new QGridLayout(events);
    for (std::size_t i = 0; i < kEventBoxCount; ++i) {
        Events[i] = new QCheckBox(QString::fromLatin1(kEventBoxes[i].caption), events);
        // Fills two columns of five from top to bottom: box 7, Actions, lands in row 7 % 5 = 2 of
        // column 7 / 5 = 1.
        grid->addWidget(Events[i], static_cast<int>(i % 5), static_cast<int>(i / 5));
        // clicked comes from the user and not from setChecked, so filling the boxes in ListClick
        // does not call the handler.
        connect(Events[i], &QCheckBox::clicked, this, &TIgnoreWin::ExcludeClick);
    }
    right->addWidget(events);
    right->addStretch(1);
    const DialogButtons buttons = AddOkCancel(*this, *right);
    Ok = buttons.ok;
    Cancel = buttons.cancel;
    // Enter must not press any of these three; that leaves it to Ok.
    for (QPushButton* button : {Add, Remove, Cancel})
        button->setAutoDefault(false);
    layout->addLayout(right);
    // The window takes the size its layout asks for and cannot be resized, so the list's minimum
    // size below has a direct say in how large it is.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    List->setMinimumSize(220, 260);

    connect(List, &QTreeWidget::itemSelectionChanged, this, &TIgnoreWin::ListClick);
    // textChanged also fires when code fills the field, so Add follows its content in either case.
    // textEdited fires for the user's edits alone, so showing an entry does not write to it.
    connect(Mask, &QLineEdit::textChanged, this, [this] { Add->setEnabled(!Mask->text().isEmpty()); });
    connect(Mask, &QLineEdit::textEdited, this, &TIgnoreWin::MaskEdited);
    connect(Exclude, &QCheckBox::clicked, this, &TIgnoreWin::ExcludeClick);
    connect(Add, &QPushButton::clicked, this, &TIgnoreWin::AddClick);
    connect(Remove, &QPushButton::clicked, this, &TIgnoreWin::RemoveClick);
    connect(Ok, &QPushButton::clicked, this, &TIgnoreWin::OkClick);

    // Entries added to the list elsewhere (after /IGNORE) show up at once
    // while a window is open.
    Preferences.GetIgnore().SetAddHook([](const TIgnore& entry) {
        // The hook stays set after the window is gone. It therefore captures nothing and goes
        // through the global pointer, which is null by then.
        if (IgnoreWin)
            IgnoreWin->AddRow(std::make_unique<TIgnore>(entry));
    });
    RestorePlacement();
}

TIgnoreWin::~TIgnoreWin()
{
    ForgetWindow(IgnoreWin, this);
}

void TIgnoreWin::FormClose()
{
    // Nothing is saved here: OkClick does that itself, after closing.
    ForgetWindow(IgnoreWin, this);
}

TIgnore* TIgnoreWin::EntryOf(QTreeWidgetItem* row)
{
    return IgnoreRow::Of(row);
}

QTreeWidgetItem* TIgnoreWin::AddRow(std::unique_ptr<TIgnore> entry)
{
    auto* row = new IgnoreRow(std::move(entry));
    row->setText(0, DecodeForDisplay(row->Record().Mask));
    List->addTopLevelItem(row);
    return row;
}

void TIgnoreWin::FormShow()
{
    const IgnoreMgr& ignore = Preferences.GetIgnore();
    Enabled->setChecked(ignore.IsEnabled());
    List->clear();
    for (std::size_t i = 0; i < ignore.Count(); ++i)
        AddRow(std::make_unique<TIgnore>(*ignore.Get(i)));
    // Sets Remove to match the fresh list, in which no row is selected.
    ListClick();
}

QTreeWidgetItem* TIgnoreWin::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = List->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Without a selected entry the controls keep their contents, so the values of a removed entry can
// be added again.
void TIgnoreWin::ListClick()
{
    QTreeWidgetItem* row = SelectedRow();
    if (const TIgnore* entry = EntryOf(row)) {
        loading_ = true;
        ShowBytes(*Mask, entry->Mask);
        Exclude->setChecked(entry->Exclude);
        for (std::size_t i = 0; i < kEventBoxCount; ++i)
            Events[i]->setChecked(entry->Events.IsSet(kEventBoxes[i].bit));
        loading_ = false;
    }
    Remove->setEnabled(row != nullptr);
}

void TIgnoreWin::MaskEdited()
{
    QTreeWidgetItem* row = SelectedRow();
    TIgnore* entry = EntryOf(row);
    if (!entry)
        return;
    // Every edit changes the row's copy at once; the stored list gets it on OK.
    entry->SetMask(FieldBytes(*Mask));
    row->setText(0, Mask->text());
}

// Serves Exclude and the event boxes alike: a click on one of them stores all of them in the
// selected row. With no row selected the boxes just wait for the next Add.
void TIgnoreWin::ExcludeClick()
{
    if (TIgnore* entry = EntryOf(SelectedRow()))
        StoreEvents(*entry);
}

// With only Channel and Notices ticked the result is IgnoreChannel | IgnoreNotices; with no box
// ticked it is 0.
std::uint32_t TIgnoreWin::BoxEvents() const
{
    std::uint32_t events = 0;
    for (std::size_t i = 0; i < kEventBoxCount; ++i)
        if (Events[i]->isChecked())
            events |= kEventBoxes[i].bit;
    return events;
}

void TIgnoreWin::StoreEvents(TIgnore& entry) const
{
    // While ListClick sets the boxes one by one they mix two entries' values, and that mix must
    // not be stored.
    if (loading_)
        return;
    // The whole word: bits no box stands for go.
    entry.SetEvents(BoxEvents());
    entry.SetExclude(Exclude->isChecked());
}

// The selected row stays as it is, since the new entry is built from the controls alone. A mask
// that is already listed gets a second row.
void TIgnoreWin::AddClick()
{
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask(FieldBytes(*Mask));
    entry->SetEvents(BoxEvents());
    entry->SetExclude(Exclude->isChecked());
    AddRow(std::move(entry));
}

void TIgnoreWin::RemoveClick()
{
    // Deleting an item also takes it out of its tree, and deleting null does nothing.
    delete SelectedRow();
    ListClick();
}

void TIgnoreWin::OkClick()
{
    // The rows are still read below, so closing must leave this object alive until the method
    // returns.
    close();
    IgnoreMgr& ignore = Preferences.GetIgnore();
    ignore.Clear();
    ignore.SetEnabled(Enabled->isChecked());
    for (QTreeWidgetItem* row : TopLevelRows(*List))
        ignore.Add(std::make_unique<TIgnore>(*EntryOf(row)));
    Preferences.Save();
}

void TIgnoreWin::CancelClick()
{
    close();
}
