#include "windows/lists/NotifyWin.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "settings/Prefs.h"
#include "windows/ColumnLayout.h"
#include "windows/FieldText.h"
#include "windows/FormStorage.h"
#include "windows/ModalDialog.h"
#include "windows/RecordItem.h"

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

enum NotifyColumn : int { ColumnUser = 0, ColumnOnline = 1 };

class NotifyRow : public RecordItem<TNotify> {
public:
    using RecordItem::RecordItem;

    void Show()
    {
        setText(ColumnUser, DecodeForDisplay(Record().Nick));
        setText(ColumnOnline, Record().Online ? QStringLiteral("yes") : QStringLiteral("no"));
        setTextAlignment(ColumnOnline, Qt::AlignCenter);
    }

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const TNotify* that = Of(&other);
        if (!that)
            return QTreeWidgetItem::operator<(other);
        const int column = treeWidget() ? treeWidget()->sortColumn() : ColumnUser;
        if (column == ColumnOnline && Record().Online != that->Online)
            return !Record().Online;
        return AlphabeticallyBefore(Record().Nick, that->Nick);
    }
};

}  // namespace

TNotifyWin::TNotifyWin(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Notifications"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    List = new QTreeWidget(this);
    List->setColumnCount(2);
    List->setHeaderLabels({QStringLiteral("User"), QStringLiteral("Online")});
    List->headerItem()->setTextAlignment(ColumnOnline, Qt::AlignCenter);
    List->setColumnWidth(ColumnUser, 200);
    List->setRootIsDecorated(false);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSortingEnabled(true);
    List->header()->setSortIndicatorShown(true);
    List->sortByColumn(ColumnUser, Qt::AscendingOrder);
    body->addWidget(List, 1);
    auto* buttons = new QVBoxLayout;
    Add = new QPushButton(QStringLiteral("&Add..."), this);
    Edit = new QPushButton(QStringLiteral("&Edit..."), this);
    Delete = new QPushButton(QStringLiteral("&Delete"), this);
    Edit->setEnabled(false);
    Delete->setEnabled(false);
    for (QPushButton* button : {Add, Edit, Delete}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setAutoDefault(false);
    bottom->addWidget(CloseButton);
    layout->addLayout(bottom);
    resize(380, 300);

    connect(List, &QTreeWidget::itemSelectionChanged, this, &TNotifyWin::ListClick);
    connect(List, &QTreeWidget::itemDoubleClicked, this, &TNotifyWin::EditClick);
    connect(Add, &QPushButton::clicked, this, &TNotifyWin::AddClick);
    connect(Edit, &QPushButton::clicked, this, &TNotifyWin::EditClick);
    connect(Delete, &QPushButton::clicked, this, &TNotifyWin::DeleteClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    // Online reports reach the open window's rows.
    Preferences.GetNotify().SetOnlineHook([](const TNotify& entry) {
        if (NotifyWin)
            NotifyWin->UpdateRow(entry);
    });
    RestoreFormPlacement(*this, kFormName);
}

TNotifyWin::~TNotifyWin()
{
    if (NotifyWin == this)
        NotifyWin = nullptr;
}

void TNotifyWin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TNotifyWin::done(int code)
{
    if (NotifyWin == this)
        NotifyWin = nullptr;
    WriteBack();
    SaveColumnLayout(*List->header(), kColumnsKey);
    SaveFormPlacement(*this, kFormName);
    QDialog::done(code);
}

TNotify* TNotifyWin::EntryOf(QTreeWidgetItem* row)
{
    return NotifyRow::Of(row);
}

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
    notify.Clear();
    for (QTreeWidgetItem* row : TopLevelRows(*List))
        notify.Add(std::make_unique<TNotify>(*EntryOf(row)));
    Preferences.Save();
}

void TNotifyWin::AddClick()
{
    const QPointer<TNotifyWin> self(this);
    auto entry = std::make_unique<TNotify>();
    if (!TEditNotifyWin::Edit(this, *entry) || !self)
        return;
    for (QTreeWidgetItem* row : TopLevelRows(*List))
        if (EqualsNoCase(EntryOf(row)->Nick, entry->Nick))
            return;
    AddRow(std::move(entry));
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
    const std::string oldNick = entry.Nick;
    if (!TEditNotifyWin::Edit(this, entry) || !self)
        return;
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

TEditNotifyWin::TEditNotifyWin(QWidget* owner, TNotify& entry) : QDialog(owner), entry_(entry)
{
    setWindowTitle(QStringLiteral("Edit notification"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Nick = new QLineEdit(this);
    Nick->setMinimumWidth(200);
    auto* label = new QLabel(QStringLiteral("&Nick"), this);
    label->setBuddy(Nick);
    layout->addWidget(label);
    layout->addWidget(Nick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Ok = new QPushButton(QStringLiteral("OK"), this);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Ok->setDefault(true);
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(Ok, &QPushButton::clicked, this, &TEditNotifyWin::OkClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TEditNotifyWin::Edit(QWidget* owner, TNotify& entry)
{
    return RunModal<TEditNotifyWin>(owner, entry);
}

void TEditNotifyWin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TEditNotifyWin::FormShow()
{
    ShowBytes(*Nick, entry_.Nick);
    Nick->setFocus();
}

void TEditNotifyWin::OkClick()
{
    const std::string typed = FieldBytes(*Nick);
    if (TrimBlanks(typed).empty()) {
        reject();
        return;
    }
    entry_.Nick = typed;
    accept();
}
