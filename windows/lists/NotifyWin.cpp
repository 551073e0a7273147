/*
 * Keeps the list of watched nicks and shows whether each is online. Rows hold copies of the
 * entries, and each add, edit or delete writes all of them back to the stored list and saves, as
 * closing does. Online reports come in through a hook that updates the matching rows, so the state
 * survives the next write-back. Rows are sorted before they are written after an add or edit,
 * which makes the stored order the one on screen. A small modal dialog edits a single nick.
 */
#include "windows/lists/NotifyWin.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "settings/Prefs.h"
#include "windows/FontScale.h"
#include "windows/forms/ColumnLayout.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/ModalDialog.h"
#include "windows/forms/RecordItem.h"
#include "windows/forms/ReportList.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TNotifyWin> NotifyWin;

namespace {

// The values are the column positions, so they must match the order of the titles given to
// NewReportList.
enum NotifyColumn : int { ColumnUser = 0, ColumnOnline = 1 };

// Adds the texts and the sort order of this list to the row that owns its entry.
class NotifyRow : public RecordItem<TNotify> {
public:
    using RecordItem::RecordItem;

    void Show()
    {
        setText(ColumnUser, DecodeForDisplay(Record().Nick));
        setText(ColumnOnline, Record().Online ? QStringLiteral("yes") : QStringLiteral("no"));
        setTextAlignment(ColumnOnline, Qt::AlignCenter);
    }

    // Sorts the online column by state and then by nick; the user column goes by nick alone. An
    // offline row counts as smaller than an online one, so ascending order puts "no" above "yes".
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const TNotify* that = Of(&other);
        // A row without an entry can be compared by its text only.
        if (!that)
            return QTreeWidgetItem::operator<(other);
        // A row that is not in a list yet has no sort column to ask for, so it compares by nick.
        const int column = treeWidget() ? treeWidget()->sortColumn() : ColumnUser;
        if (column == ColumnOnline && Record().Online != that->Online)
            return !Record().Online;
        return AlphabeticallyBefore(Record().Nick, that->Nick);
    }
};

}  // namespace

TNotifyWin::TNotifyWin(QWidget* owner) : TModelessDialog(owner, QStringLiteral("Notifications"), kFormName, true)
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    List = NewReportList(this, {QStringLiteral("User"), QStringLiteral("Online")},
                         QAbstractItemView::ExtendedSelection);
    List->headerItem()->setTextAlignment(ColumnOnline, Qt::AlignCenter);
    List->setColumnWidth(ColumnUser, ScaledToFont(200, List->fontMetrics()));
    List->setSortingEnabled(true);
    List->header()->setSortIndicatorShown(true);
    List->sortByColumn(ColumnUser, Qt::AscendingOrder);
    body->addWidget(List, 1);
    body->addLayout(NewButtonColumn(this, {{&Add, QStringLiteral("&Add...")},
                                           {&Edit, QStringLiteral("&Edit...")},
                                           {&Delete, QStringLiteral("&Delete")}}));
    Edit->setEnabled(false);
    Delete->setEnabled(false);
    layout->addLayout(body, 1);
    layout->addLayout(NewCloseRow(this, CloseButton));
    SizeForColumns(*this, *List, {380, 300});

    connect(List, &QTreeWidget::itemSelectionChanged, this, &TNotifyWin::ListClick);
    connect(List, &QTreeWidget::itemDoubleClicked, this, &TNotifyWin::EditClick);
    connect(Add, &QPushButton::clicked, this, &TNotifyWin::AddClick);
    connect(Edit, &QPushButton::clicked, this, &TNotifyWin::EditClick);
    connect(Delete, &QPushButton::clicked, this, &TNotifyWin::DeleteClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    // Online reports reach the open window's rows.
    Preferences.GetNotify().SetOnlineHook([](const TNotify& entry) {
        // The hook outlasts the window, so it asks the global pointer each time instead of holding
        // on to this.
        if (NotifyWin)
            NotifyWin->UpdateRow(entry);
    });
    RestorePlacement();
}

TNotifyWin::~TNotifyWin()
{
    ForgetWindow(NotifyWin, this);
}

void TNotifyWin::FormClose()
{
    // With the pointer cleared first, the online hook no longer touches the rows while they are
    // written back.
    ForgetWindow(NotifyWin, this);
    WriteBack();
    SaveColumnLayout(*List->header(), kColumnsKey);
}

TNotify* TNotifyWin::EntryOf(QTreeWidgetItem* row)
{
    return NotifyRow::Of(row);
}

// Puts only NotifyRow objects into the list, which the static_casts in EditClick and UpdateRow
// rely on.
QTreeWidgetItem* TNotifyWin::AddRow(std::unique_ptr<TNotify> entry)
{
    auto* row = new NotifyRow(std::move(entry));
    row->Show();
    List->addTopLevelItem(row);
    return row;
}

void TNotifyWin::SortRows()
{
    List->sortItems(List->sortColumn(), List->header()->sortIndicatorOrder());
}

void TNotifyWin::FormShow()
{
    // Restored before the sort, because SortRows takes the column and direction from the list and
    // its header.
    RestoreColumnLayout(*List->header(), kColumnsKey);
    List->clear();
    const NotifyMgr& notify = Preferences.GetNotify();
    for (std::size_t i = 0; i < notify.Count(); ++i)
        AddRow(std::make_unique<TNotify>(*notify.Get(i)));
    SortRows();
    ListClick();
}

void TNotifyWin::ListClick()
{
    const bool selected = !List->selectedItems().isEmpty();
    Edit->setEnabled(selected);
    Delete->setEnabled(selected);
}

void TNotifyWin::WriteBack()
{
    NotifyMgr& notify = Preferences.GetNotify();
    // The entries are replaced as a whole, online state included. That state is right because
    // UpdateRow keeps the rows current.
    notify.Clear();
    for (QTreeWidgetItem* row : TopLevelRows(*List))
        notify.Add(std::make_unique<TNotify>(*EntryOf(row)));
    Preferences.Save();
}

void TNotifyWin::AddClick()
{
    // The window may be destroyed while the dialog's event loop runs; self tells, and no member
    // may be used after that.
    const QPointer<TNotifyWin> self(this);
    auto entry = std::make_unique<TNotify>();
    if (!TEditNotifyWin::Edit(this, *entry) || !self)
        return;
    // A nick that is already listed, in whatever case, is dropped without a message: with "Bob" in
    // the list, adding "bob" changes nothing.
    for (QTreeWidgetItem* row : TopLevelRows(*List))
        if (EqualsNoCase(EntryOf(row)->Nick, entry->Nick))
            return;
    AddRow(std::move(entry));
    // Must come before WriteBack, or the new row could be stored in another place than the one it
    // is shown in.
    SortRows();
    WriteBack();
}

void TNotifyWin::EditClick()
{
    const QList<QTreeWidgetItem*> selected = List->selectedItems();
    if (selected.isEmpty())
        return;
    const QPointer<TNotifyWin> self(this);
    auto* row = static_cast<NotifyRow*>(selected.front());
    TNotify& entry = row->Record();
    // The dialog overwrites the entry in place, so the old nick has to be copied beforehand.
    const std::string oldNick = entry.Nick;
    if (!TEditNotifyWin::Edit(this, entry) || !self)
        return;
    // The online state belongs to the old nick. Changing "Bob" to "bob" keeps it; changing it to
    // "Rob" sets it to "no" until a report for the new nick comes in.
    if (!EqualsNoCase(entry.Nick, oldNick))
        entry.Online = false;
    row->Show();
    SortRows();
    WriteBack();
}

void TNotifyWin::DeleteClick()
{
    DeleteSelectedRows(*List);
    WriteBack();
    ListClick();
}

// Goes through row pointers collected beforehand, so a row that sorting moves when its text
// changes is neither skipped nor visited twice.
void TNotifyWin::UpdateRow(const TNotify& entry)
{
    const std::vector<QTreeWidgetItem*> rows = TopLevelRows(*List);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto* row = static_cast<NotifyRow*>(*it);
        if (!EqualsNoCase(row->Record().Nick, entry.Nick))
            continue;
        row->Record().Online = entry.Online;
        row->Show();
    }
}

TEditNotifyWin::TEditNotifyWin(QWidget* owner, TNotify& entry)
    : TEditDialog(owner, QStringLiteral("Edit notification")), entry_(entry)
{
    auto* form = new QFormLayout;
    Nick = AddField(form, QStringLiteral("&Nick"));
    Nick->setMinimumWidth(200);
    Body()->addLayout(form);
}

bool TEditNotifyWin::Edit(QWidget* owner, TNotify& entry)
{
    return RunModal<TEditNotifyWin>(owner, entry);
}

void TEditNotifyWin::FormShow()
{
    ShowBytes(*Nick, entry_.Nick);
    Nick->setFocus();
}

void TEditNotifyWin::OkClick()
{
    const std::string typed = FieldBytes(*Nick);
    // The trimmed text serves this test only. Rejecting makes Edit return false, so the callers
    // neither add nor change a row.
    if (TrimBlanks(typed).empty()) {
        reject();
        return;
    }
    entry_.Nick = typed;
    accept();
}
