/*
 * Shows the addresses the catcher has collected and lets the user edit, launch and drag them out.
 * Unlike rows that hold copies, these refer to the catcher's live records, so a row must go before
 * its record does. Hooks on the catcher add a row for each new record and delete the row of a
 * dropped one. Edits and deletions take effect in the catcher at once, which leaves closing with
 * just the column layout to save. The modal dialog fills in a record that its caller then adds or
 * copies back.
 */
#include "windows/lists/URLCatcherWin.h"

#include "platform/DisplayText.h"
#include "windows/forms/ColumnLayout.h"
#include "windows/forms/FieldText.h"
#include "windows/forms/ModalDialog.h"
#include "windows/forms/ReportList.h"
#include "windows/forms/RecordItem.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

QPointer<TURLCatcherWin> URLCatcherWin;

namespace {

enum URLColumn : int { ColumnDescription = 0, ColumnUser = 1, ColumnDate = 2 };

// A row of the live record it shows.
class URLRow : public QTreeWidgetItem {
public:
    // Takes no ownership: the catcher keeps the record, and the row must be deleted before it.
    explicit URLRow(TURL& record) : record_(record) {}
    TURL& Record() const { return record_; }

private:
    TURL& record_;
};

}  // namespace

TURLCatcherWin::TURLCatcherWin(QWidget* owner, TURLCatcher& catcher)
    : TModelessDialog(owner, QStringLiteral("URL Catcher"), kFormName, true), catcher_(catcher)
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    List = NewReportList(this, {QStringLiteral("Description"), QStringLiteral("User"), QStringLiteral("Date")},
                         QAbstractItemView::ExtendedSelection);
    // Room for a usual address, a nick and a short date and time.
    constexpr int kDescriptionChars = 56;
    constexpr int kUserChars = 12;
    const QFontMetrics metrics(List->font());
    // Widths scale with the font: at an average of 7 pixels per character this column gets 7 * 56
    // = 392 pixels and the user column 84.
    List->setColumnWidth(ColumnDescription, metrics.averageCharWidth() * kDescriptionChars);
    List->setColumnWidth(ColumnUser, metrics.averageCharWidth() * kUserChars);
    // Measures a sample with two digits in day, month, hour and minute, written in the user's own
    // short format, and adds two characters of margin.
    List->setColumnWidth(ColumnDate, metrics.horizontalAdvance(QLocale().toString(
                                         QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat))
                                         + metrics.averageCharWidth() * 2);
    // Mouse events of an item view go to its viewport, so a filter on the list itself would miss
    // them.
    List->viewport()->installEventFilter(this);
    body->addWidget(List, 1);
    body->addLayout(NewButtonColumn(this, {{&Add, QStringLiteral("&Add...")},
                                           {&Edit, QStringLiteral("&Edit...")},
                                           {&Delete, QStringLiteral("&Delete")},
                                           {&Launch, QStringLiteral("&Launch...")},
                                           {&Clear, QStringLiteral("&Clear")}}));
    layout->addLayout(body, 1);
    layout->addLayout(NewCloseRow(this, CloseButton));
    SizeForColumns(*this, *List, {480, 320});

    connect(List, &QTreeWidget::itemSelectionChanged, this, &TURLCatcherWin::ListClick);
    connect(List, &QTreeWidget::itemDoubleClicked, this, &TURLCatcherWin::LaunchClick);
    connect(Add, &QPushButton::clicked, this, &TURLCatcherWin::AddClick);
    connect(Edit, &QPushButton::clicked, this, &TURLCatcherWin::EditClick);
    connect(Delete, &QPushButton::clicked, this, &TURLCatcherWin::DeleteClick);
    connect(Launch, &QPushButton::clicked, this, &TURLCatcherWin::LaunchClick);
    connect(Clear, &QPushButton::clicked, this, &TURLCatcherWin::ClearClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    auto* selectAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    connect(selectAll, &QShortcut::activated, this, [this] {
        List->selectAll();
        ListClick();
    });

    // Records the catcher takes while a window is open get their rows, and
    // the oldest record it drops at its bound loses its row.
    catcher_.SetAddHook([](TURL& record) {
        // Neither hook captures the window, so both may stay set after it is gone and do nothing
        // while the pointer is null.
        if (URLCatcherWin)
            URLCatcherWin->AddRow(record);
    });
    catcher_.SetDropHook([](const TURL& record) {
        // The row goes while the record can still be compared by address. RowOf gives null for an
        // unlisted record, and deleting null does nothing.
        if (URLCatcherWin)
            delete URLCatcherWin->RowOf(&record);
    });
    RestorePlacement();
}

TURLCatcherWin::~TURLCatcherWin()
{
    ForgetWindow(URLCatcherWin, this);
}

void TURLCatcherWin::FormClose()
{
    ForgetWindow(URLCatcherWin, this);
    SaveColumnLayout(*List->header(), kColumnsKey);
}

// Null in gives null out, so callers can pass SelectedRow() without a check of their own.
TURL* TURLCatcherWin::RecordOf(QTreeWidgetItem* row)
{
    auto* url = dynamic_cast<URLRow*>(row);
    return url ? &url->Record() : nullptr;
}

// Leaves the date alone, as no edit changes it; AddRow sets it once. The row must be one of a
// record, because the result of RecordOf is used unchecked.
void TURLCatcherWin::ShowRow(QTreeWidgetItem* row) const
{
    const TURL& record = *RecordOf(row);
    row->setText(ColumnDescription, DecodeForDisplay(record.Description));
    row->setText(ColumnUser, DecodeForDisplay(record.User));
}

// Compares addresses and not contents, so two records with equal texts are still told apart.
QTreeWidgetItem* TURLCatcherWin::RowOf(const TURL* record) const
{
    for (QTreeWidgetItem* row : TopLevelRows(*List))
        if (RecordOf(row) == record)
            return row;
    return nullptr;
}

QTreeWidgetItem* TURLCatcherWin::AddRow(TURL& record)
{
    auto* row = new URLRow(record);
    ShowRow(row);
    row->setText(ColumnDate, QLocale().toString(record.Date, QLocale::ShortFormat));
    List->addTopLevelItem(row);
    return row;
}

void TURLCatcherWin::FormShow()
{
    // A press left over from an earlier showing must not start a drag.
    dragging_ = false;
    List->clear();
    for (std::size_t i = 0; i < catcher_.Count(); ++i)
        AddRow(*catcher_.Get(i));
    RestoreColumnLayout(*List->header(), kColumnsKey);
    ListClick();
}

QTreeWidgetItem* TURLCatcherWin::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = List->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void TURLCatcherWin::ListClick()
{
    const bool selected = SelectedRow() != nullptr;
    for (QPushButton* button : {Launch, Edit, Delete})
        button->setEnabled(selected);
}

void TURLCatcherWin::DeleteClick()
{
    // Rows are collected first, as the list shrinks during the loop.
    const std::vector<QTreeWidgetItem*> rows = TopLevelRows(*List);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!(*it)->isSelected())
            continue;
        // The record is reached through the row, so it has to be fetched before the row is
        // deleted. The row then goes before the record, so none is left referring to a dead one.
        const TURL* record = RecordOf(*it);
        delete *it;
        catcher_.Remove(record);
    }
    ListClick();
}

void TURLCatcherWin::ClearClick()
{
    // The rows go first, because they refer to the records that the next call removes.
    List->clear();
    catcher_.Clear();
    ListClick();
}

void TURLCatcherWin::LaunchClick()
{
    if (const TURL* record = RecordOf(SelectedRow()))
        catcher_.Launch(*record);
}

void TURLCatcherWin::AddClick()
{
    // The window may be destroyed while the dialog is open. catcher_ is then out of reach too, and
    // the new record is simply freed.
    const QPointer<TURLCatcherWin> self(this);
    auto record = std::make_unique<TURL>(catcher_.Now());
    if (!TURLWin::Edit(this, *record) || !self)
        return;
    // A listed address is dropped; a new one reaches the rows through the hook.
    catcher_.Add(std::move(record));
}

void TURLCatcherWin::EditClick()
{
    const TURL* selected = RecordOf(SelectedRow());
    if (!selected)
        return;
    // The dialog edits a copy: the catcher may drop the record at its bound
    // while the dialog runs, and a new record may then take its address.
    TURL edited = *selected;
    // Read before the dialog opens, since selected may point to a dead record afterwards.
    const std::uint64_t id = selected->Id();
    const QPointer<TURLCatcherWin> self(this);
    if (!TURLWin::Edit(this, edited) || !self)
        return;
    // Looks the record up again by its id. If it was dropped meanwhile the lookup yields null and
    // the edit is discarded.
    TURL* record = catcher_.Find(id);
    QTreeWidgetItem* row = record ? RowOf(record) : nullptr;
    if (!row)
        return;
    // Just the three texts are copied back; the record keeps its id and date.
    record->URL = edited.URL;
    record->Description = edited.Description;
    record->User = edited.User;
    ShowRow(row);
}

// Offers the address as a URL, as plain text and as address plus title, so that the drop target
// can take the form it understands. The caller owns the result.
QMimeData* TURLCatcherWin::DragData(const TURL& record)
{
    auto* data = new QMimeData;
    const QString address = DecodeForDisplay(record.URL);
    data->setUrls({QUrl(address)});
    data->setText(address);
    // This format is UTF-16 text, address and title on separate lines. The byte count is twice the
    // length: 20 characters, the line break and a title of 5 make 26 units or 52 bytes.
    const QString mozUrl = address + QLatin1Char('\n') + DecodeForDisplay(record.Description);
    data->setData(QStringLiteral("text/x-moz-url"),
                  QByteArray(reinterpret_cast<const char*>(mozUrl.utf16()), mozUrl.size() * 2));
    return data;
}

void TURLCatcherWin::StartDrag()
{
    const TURL* record = RecordOf(SelectedRow());
    if (!record)
        return;
    // Qt disposes of the drag object after the drop, and the drag owns its data, so neither is
    // deleted here.
    auto* drag = new QDrag(List);
    drag->setMimeData(DragData(*record));
    drag->exec(Qt::CopyAction | Qt::LinkAction);
}

bool TURLCatcherWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A filter runs before the list handles the press, so what counts is the selection as
            // it was before this click.
            dragging_ = SelectedRow() != nullptr;
            break;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        case QEvent::MouseMove:
            if (dragging_ && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
                // Cleared before the drag starts: exec runs an event loop of its own, and a
                // further move must not start a second drag.
                dragging_ = false;
                const QPointer<TURLCatcherWin> self(this);
                StartDrag();
                // The window may have been destroyed during the drag. Returning true ends the
                // handling of the event without touching a member.
                if (!self)
                    return true;
            }
            break;
        default:
            break;
        }
    }
    // Passes the event on, so the list still does its own selecting and scrolling.
    return QDialog::eventFilter(watched, event);
}

// Keeps a reference to the record, which must live until the dialog ends; EditClick passes a copy
// on its stack for that.
TURLWin::TURLWin(QWidget* owner, TURL& record) : TEditDialog(owner, QStringLiteral("Edit URL")), record_(record)
{
    auto* form = new QFormLayout;
    Address = AddField(form, QStringLiteral("&URL"));
    Description = AddField(form, QStringLiteral("&Description"));
    User = AddField(form, QStringLiteral("Us&er"));
    Address->setMinimumWidth(300);
    Body()->addLayout(form);
}

bool TURLWin::Edit(QWidget* owner, TURL& record)
{
    return RunModal<TURLWin>(owner, record);
}

void TURLWin::FormShow()
{
    ShowBytes(*Address, record_.URL);
    ShowBytes(*Description, record_.Description);
    ShowBytes(*User, record_.User);
}

// Writes the fields to the record before accepting, so they are in place when Edit returns to the
// caller.
void TURLWin::OkClick()
{
    record_.URL = FieldBytes(*Address);
    record_.Description = FieldBytes(*Description);
    record_.User = FieldBytes(*User);
    accept();
}
