/*
 * Builds the option pages for DCC ports, send offers and chat offers, each with Fill to show the
 * preferences and Store to write them back. The send page edits its own copies of the file
 * filters: each row of the tree holds one record, the buttons change the rows, and Store rebuilds
 * the preferences' list from them. While a row is shown, its check mark holds the enabled state,
 * which has to be copied into the record before the record is edited or stored.
 */
#include "windows/options/DCCPages.h"

#include "platform/DisplayText.h"
#include "windows/FontScale.h"
#include "windows/forms/FileEdit.h"
#include "windows/forms/RecordItem.h"
#include "windows/forms/ReportList.h"
#include "windows/options/FileFilterWin.h"
#include "windows/options/OptionsControls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using FileFilterRow = RecordItem<TFileFilter>;

// Ports below 1024 are the system ports, which many systems reserve for privileged processes.
constexpr int kLowestPort = 1024;
constexpr int kHighestPort = 65535;

int PortShown(std::uint32_t port)
{
    // Clamping happens before the cast to int, while the value is still unsigned. So 0 becomes
    // 1024 and 70000 becomes 65535, and a value too large for an int also ends at 65535 instead of
    // turning negative.
    return static_cast<int>(std::clamp<std::uint32_t>(port, kLowestPort, kHighestPort));
}

void ShowRow(QTreeWidgetItem* row, const TFileFilter& filter)
{
    row->setText(0, DecodeForDisplay(filter.Name));
    row->setCheckState(0, filter.Flags.IsSet(kFileFilterEnabled) ? Qt::Checked : Qt::Unchecked);
    // Any action other than FileFilterIgnore is shown as "Save".
    row->setText(1, filter.Action == FileFilterIgnore ? QStringLiteral("Ignore") : QStringLiteral("Save"));
}

// Ask 1, Auto accept 0, Ignore 2, read back in that order.
std::uint8_t OfferAnswer(const QRadioButton* ask, const QRadioButton* accept)
{
    // With no button checked the answer is 2 as well. The send and chat pages share this, so the
    // numbers must stay equal to those that both Fill methods hand to CheckValue.
    return ask->isChecked() ? 1 : accept->isChecked() ? 0 : 2;
}

}  // namespace

TDCCPage::TDCCPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* ports = new QGroupBox(QStringLiteral("Ports"), this);
    auto* grid = new QGridLayout(ports);
    DCCBindAny = new QRadioButton(QStringLiteral("Let the system choose an available port for DCC connections"), ports);
    DCCBindRange = new QRadioButton(QStringLiteral("Choose the first available port in this range:"), ports);
    DCCBindFrom = new QSpinBox(ports);
    DCCBindTo = new QSpinBox(ports);
    for (QSpinBox* spin : {DCCBindFrom, DCCBindTo})
        spin->setRange(kLowestPort, kHighestPort);
    grid->addWidget(DCCBindAny, 0, 0, 1, 4);
    grid->addWidget(DCCBindRange, 1, 0, 1, 4);
    grid->addWidget(BuddyLabel(ports, QStringLiteral("from"), DCCBindFrom), 2, 0);
    grid->addWidget(DCCBindFrom, 2, 1);
    grid->addWidget(BuddyLabel(ports, QStringLiteral("to"), DCCBindTo), 2, 2);
    grid->addWidget(DCCBindTo, 2, 3);
    auto* note = new QLabel(QStringLiteral("<b>Note:</b> don't limit the range to few ports or you could have problems "
                                           "establishing DCC connections"),
                            ports);
    note->setWordWrap(true);
    grid->addWidget(note, 3, 0, 1, 4);
    layout->addWidget(ports);
    layout->addStretch(1);
    // Both buttons lead to the same slot, which looks only at the state of DCCBindRange and so
    // need not know which one was clicked.
    connect(DCCBindAny, &QRadioButton::clicked, this, &TDCCPage::DCCBindRangeClick);
    connect(DCCBindRange, &QRadioButton::clicked, this, &TDCCPage::DCCBindRangeClick);
}

void TDCCPage::Fill(const TPrefs& prefs)
{
    (prefs.GetDCCBindRange() ? DCCBindRange : DCCBindAny)->setChecked(true);
    DCCBindFrom->setValue(PortShown(prefs.GetPortRangeFrom()));
    DCCBindTo->setValue(PortShown(prefs.GetPortRangeTo()));
    // setChecked does not emit clicked, so the port boxes would otherwise keep the enabled state
    // they had before.
    DCCBindRangeClick();
}

void TDCCPage::Store(TPrefs& prefs) const
{
    prefs.SetDCCBindRange(DCCBindRange->isChecked());
    // The two ports may be entered in either order: from 6000 to 5000 is stored as 5000 to 6000.
    // They are stored even when the system chooses the port, so the range is still there when the
    // user turns it on again.
    const auto from = static_cast<std::uint32_t>(DCCBindFrom->value());
    const auto to = static_cast<std::uint32_t>(DCCBindTo->value());
    prefs.SetPortRangeFrom(from < to ? from : to);
    prefs.SetPortRangeTo(from < to ? to : from);
}

void TDCCPage::DCCBindRangeClick()
{
    DCCBindFrom->setEnabled(DCCBindRange->isChecked());
    DCCBindTo->setEnabled(DCCBindRange->isChecked());
}

TDCCSendPage::TDCCSendPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    DCCSendDir = new TFileEdit(this, TFileEdit::Mode::Folder);
    layout->addWidget(BuddyLabel(this, QStringLiteral("Default downloads &directory"), DCCSendDir));
    layout->addWidget(DCCSendDir);

    auto* answers = new QHBoxLayout;
    auto* offers = new QGroupBox(QStringLiteral("On send offers:"), this);
    auto* offersLayout = new QVBoxLayout(offers);
    DCCSendAsk = AddRadio(offersLayout, offers, QStringLiteral("A&sk"));
    DCCSendAccept = AddRadio(offersLayout, offers, QStringLiteral("A&uto accept"));
    DCCSendIgnore = AddRadio(offersLayout, offers, QStringLiteral("&Ignore"));
    auto* exists = new QGroupBox(QStringLiteral("If file already exists:"), this);
    auto* existsLayout = new QVBoxLayout(exists);
    DCCSendAsk2 = AddRadio(existsLayout, exists, QStringLiteral("As&k"));
    DCCSendOverwrite = AddRadio(existsLayout, exists, QStringLiteral("&Overwrite"));
    DCCSendResume = AddRadio(existsLayout, exists, QStringLiteral("&Resume"));
    // They apply only to accepted offers; DCCSendAcceptClick enables them once "Auto accept" is
    // checked.
    for (QRadioButton* button : {DCCSendAsk2, DCCSendOverwrite, DCCSendResume})
        button->setEnabled(false);
    answers->addWidget(offers);
    answers->addWidget(exists);
    layout->addLayout(answers);

    auto* filters = new QGroupBox(QStringLiteral("Filters"), this);
    auto* filtersLayout = new QHBoxLayout(filters);
    DCCSendFilters =
        NewReportList(filters, {QStringLiteral("Name"), QStringLiteral("Action")}, QAbstractItemView::SingleSelection);
    DCCSendFilters->setColumnWidth(0, ScaledToFont(90, DCCSendFilters->fontMetrics()));
    DCCSendFilters->setColumnWidth(1, ScaledToFont(185, DCCSendFilters->fontMetrics()));
    filtersLayout->addWidget(DCCSendFilters, 1);
    // NewButtonColumn receives the addresses of the button members and fills them in, so the
    // buttons can be used only after this call.
    filtersLayout->addLayout(NewButtonColumn(filters, {{&DCCSendAdd, QStringLiteral("&Add...")},
                                                       {&DCCSendEdit, QStringLiteral("&Edit...")},
                                                       {&DCCSendDel, QStringLiteral("Dele&te")}}));
    DCCSendEdit->setEnabled(false);
    DCCSendDel->setEnabled(false);
    layout->addWidget(filters, 1);

    // toggled also fires for setChecked and for the button that loses the mark. The slot may
    // therefore run twice for one change, which does no harm because it only reads the current
    // state.
    for (QRadioButton* button : {DCCSendAsk, DCCSendAccept, DCCSendIgnore})
        connect(button, &QRadioButton::toggled, this, &TDCCSendPage::DCCSendAcceptClick);
    connect(DCCSendFilters, &QTreeWidget::itemSelectionChanged, this, &TDCCSendPage::DCCSendFiltersClick);
    connect(DCCSendFilters, &QTreeWidget::itemDoubleClicked, this, &TDCCSendPage::DCCSendEditClick);
    connect(DCCSendAdd, &QPushButton::clicked, this, &TDCCSendPage::DCCSendAddClick);
    connect(DCCSendEdit, &QPushButton::clicked, this, &TDCCSendPage::DCCSendEditClick);
    connect(DCCSendDel, &QPushButton::clicked, this, &TDCCSendPage::DCCSendDelClick);
}

TFileFilter* TDCCSendPage::FileFilterOf(QTreeWidgetItem* row)
{
    // The record belongs to the row, so the pointer must not be used after the row is deleted.
    return FileFilterRow::Of(row);
}

QTreeWidgetItem* TDCCSendPage::AddRow(std::unique_ptr<TFileFilter> filter)
{
    // The row takes over the record, and addTopLevelItem then gives the row to the tree. The
    // returned pointer is for access only.
    auto* row = new FileFilterRow(std::move(filter));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    ShowRow(row, row->Record());
    DCCSendFilters->addTopLevelItem(row);
    return row;
}

void TDCCSendPage::Fill(const TPrefs& prefs)
{
    DCCSendDir->ShowBytes(prefs.DownloadDirFor(""));
    CheckValue({{DCCSendAsk, 1}, {DCCSendAccept, 0}, {DCCSendIgnore, 2}}, prefs.GetOnSendRequest());
    // The numbering differs from the line above: here Ask is 0 and Overwrite 1, while for offers
    // Ask is 1 and Auto accept 0.
    CheckValue({{DCCSendAsk2, 0}, {DCCSendOverwrite, 1}, {DCCSendResume, 2}}, prefs.GetIfExists());
    // Whatever the answer, so that Ask and Ignore start with the if-exists
    // buttons disabled.
    DCCSendAcceptClick();
    DCCSendFilters->clear();
    const FileFilterMgr& filters = prefs.GetFileFilters();
    // Each row gets a copy, so editing or deleting rows leaves the preferences alone until Store.
    for (std::size_t i = 0; i < filters.Count(); ++i)
        AddRow(std::make_unique<TFileFilter>(*filters.Get(i)));
    DCCSendFiltersClick();
}

void TDCCSendPage::Store(TPrefs& prefs) const
{
    prefs.SetDownloadsDir(DCCSendDir->Bytes());
    prefs.SetOnSendRequest(OfferAnswer(DCCSendAsk, DCCSendAccept));
    // Ask, else Resume, else Overwrite.
    prefs.SetIfExists(DCCSendAsk2->isChecked() ? 0 : DCCSendResume->isChecked() ? 2 : 1);
    FileFilterMgr& filters = prefs.GetFileFilters();
    // The list is emptied and rebuilt in row order, so added, edited and deleted filters need no
    // tracking of their own.
    filters.Clear();
    for (QTreeWidgetItem* row : TopLevelRows(*DCCSendFilters)) {
        TFileFilter* filter = FileFilterOf(row);
        // A click on the check box changes only the row, so the bit is brought up to date before
        // the record is copied.
        filter->Flags.SetTo(kFileFilterEnabled, row->checkState(0) == Qt::Checked);
        // Storing a copy leaves the row its own record, so the page stays usable and Store can run
        // again.
        filters.Add(std::make_unique<TFileFilter>(*filter));
    }
}

void TDCCSendPage::DCCSendAcceptClick()
{
    const bool accepting = DCCSendAccept->isChecked();
    // Disabling a radio button keeps its check mark, so Store still saves the if-exists choice
    // when offers are not accepted automatically.
    for (QRadioButton* button : {DCCSendAsk2, DCCSendOverwrite, DCCSendResume})
        button->setEnabled(accepting);
}

void TDCCSendPage::DCCSendFiltersClick()
{
    const bool selected = !DCCSendFilters->selectedItems().isEmpty();
    DCCSendEdit->setEnabled(selected);
    DCCSendDel->setEnabled(selected);
}

void TDCCSendPage::DCCSendAddClick()
{
    const QPointer<TDCCSendPage> self(this);
    auto filter = std::make_unique<TFileFilter>();
    // self is tested after the dialog returns, since the page may have been destroyed meanwhile.
    // If the dialog is cancelled or the page is gone, the unique_ptr frees the new filter.
    if (TFileFilterWin::Edit(this, *filter) && self)
        AddRow(std::move(filter));
}

void TDCCSendPage::DCCSendEditClick()
{
    const QPointer<TDCCSendPage> self(this);
    const QList<QTreeWidgetItem*> selected = DCCSendFilters->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.front();
    // The check mark stands for the enabled bit while the row is shown.
    TFileFilter& filter = *FileFilterOf(row);
    // ShowRow later sets the check mark from this bit. Without the copy, a filter the user had
    // just unchecked in the list would come back checked after an edit.
    filter.Flags.SetTo(kFileFilterEnabled, row->checkState(0) == Qt::Checked);
    // The dialog works on the row's own record. If the page has gone, the row and the filter went
    // with it, so neither may be touched.
    if (!TFileFilterWin::Edit(this, filter) || !self)
        return;
    ShowRow(row, filter);
    DCCSendFiltersClick();
}

void TDCCSendPage::DCCSendDelClick()
{
    const QList<QTreeWidgetItem*> selected = DCCSendFilters->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting the item also takes it out of the tree. The preferences keep their own copy of the
    // filter until Store.
    delete selected.front();
    // Sets Edit and Delete by whatever selection remains.
    DCCSendFiltersClick();
}

TDCCChatPage::TDCCChatPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* behaviour = new QGroupBox(QStringLiteral("Behaviour"), this);
    auto* behaviourLayout = new QVBoxLayout(behaviour);
    behaviourLayout->addWidget(new QLabel(QStringLiteral("On chat offers:"), behaviour));
    DCCChatAsk = AddRadio(behaviourLayout, behaviour, QStringLiteral("A&sk"));
    DCCChatAccept = AddRadio(behaviourLayout, behaviour, QStringLiteral("A&uto accept"));
    DCCChatIgnore = AddRadio(behaviourLayout, behaviour, QStringLiteral("&Ignore"));
    layout->addWidget(behaviour);
    layout->addStretch(1);
}

void TDCCChatPage::Fill(const TPrefs& prefs)
{
    // The numbers are the same as for send offers, which lets Store use OfferAnswer here too.
    CheckValue({{DCCChatAsk, 1}, {DCCChatAccept, 0}, {DCCChatIgnore, 2}}, prefs.GetOnChatRequest());
}

void TDCCChatPage::Store(TPrefs& prefs) const
{
    prefs.SetOnChatRequest(OfferAnswer(DCCChatAsk, DCCChatAccept));
}
