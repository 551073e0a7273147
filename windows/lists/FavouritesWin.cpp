/*
 * Lists the favourite channels in a modeless window and edits one of them in a modal dialog.
 * Showing the window copies the stored favourites into rows; adding, editing and deleting change
 * just those rows, and closing replaces the stored list with them and saves. Joining queues a line
 * on the server window found through the bound host and then closes, so it writes the rows back as
 * well. The dialog works directly on the favourite it is handed and changes it on OK.
 */
#include "windows/lists/FavouritesWin.h"

#include "platform/DisplayText.h"
#include "settings/Prefs.h"
#include "windows/FontScale.h"
#include "windows/forms/ColumnLayout.h"
#include "windows/forms/FieldText.h"
#include "windows/frame/MainWin.h"
#include "windows/forms/ModalDialog.h"
#include "windows/forms/RecordItem.h"
#include "windows/forms/ReportList.h"
#include "windows/conversation/ServerWin.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TFavouritesWin> FavouritesWin;

namespace {

using FavouriteRow = RecordItem<TFavourite>;

// The password gets no column, so a favourite with one looks the same here as one without.
void ShowRow(QTreeWidgetItem* row, const TFavourite& favourite)
{
    row->setText(0, DecodeForDisplay(favourite.Channel));
    row->setText(1, DecodeForDisplay(favourite.Description));
    row->setText(2, DecodeForDisplay(favourite.Network));
}

}  // namespace

TFavouritesWin::TFavouritesWin(QWidget* owner, std::string_view host, TMainWin* frame)
    : TModelessDialog(owner, QStringLiteral("Favourites"), kFormName, true), host_(host), frame_(frame)
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    List = NewReportList(this, {QStringLiteral("Channel"), QStringLiteral("Description"), QStringLiteral("Network")},
                         QAbstractItemView::ExtendedSelection);
    List->setColumnWidth(0, ScaledToFont(80, List->fontMetrics()));
    List->setColumnWidth(1, ScaledToFont(150, List->fontMetrics()));
    List->setColumnWidth(2, ScaledToFont(80, List->fontMetrics()));
    body->addWidget(List, 1);
    body->addLayout(NewButtonColumn(this, {{&Add, QStringLiteral("&Add...")},
                                           {&Edit, QStringLiteral("&Edit...")},
                                           {&Delete, QStringLiteral("&Delete")},
                                           {&Join, QStringLiteral("&Join")}}));
    // These three act on the selection, and a new list has none.
    for (QPushButton* button : {Edit, Delete, Join})
        button->setEnabled(false);
    layout->addLayout(body, 1);
    auto* bottom = new QHBoxLayout;
    ShowOnConnect = new QCheckBox(QStringLiteral("&Show this window on connect"), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    // Push buttons in a dialog are auto-default, so without this Enter could press Close.
    CloseButton->setAutoDefault(false);
    bottom->addWidget(ShowOnConnect);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    layout->addLayout(bottom);
    resize(440, 300);

    connect(List, &QTreeWidget::itemSelectionChanged, this, &TFavouritesWin::ListClick);
    connect(List, &QTreeWidget::itemDoubleClicked, this, &TFavouritesWin::ListDblClick);
    connect(Add, &QPushButton::clicked, this, &TFavouritesWin::AddClick);
    connect(Edit, &QPushButton::clicked, this, &TFavouritesWin::EditClick);
    connect(Delete, &QPushButton::clicked, this, &TFavouritesWin::DeleteClick);
    connect(Join, &QPushButton::clicked, this, &TFavouritesWin::JoinClick);
    connect(CloseButton, &QPushButton::clicked, this, &TFavouritesWin::CloseButtonClick);
    // Comes last, so that a stored placement can replace the default size set above.
    RestorePlacement();
}

TFavouritesWin::~TFavouritesWin()
{
    // Covers a window destroyed without being closed; the rows are not written back on this path.
    ForgetWindow(FavouritesWin, this);
}

void TFavouritesWin::FormClose()
{
    ForgetWindow(FavouritesWin, this);
    SaveColumnLayout(*List->header(), kColumnsKey);
    FavouritesMgr& favourites = Preferences.GetFavourites();
    // The stored list is rebuilt from the rows, so deleted rows vanish from it, and so does
    // anything put into it directly since FormShow. The manager gets copies; the rows keep their
    // own records.
    favourites.Clear();
    for (QTreeWidgetItem* row : TopLevelRows(*List))
        favourites.Add(std::make_unique<TFavourite>(*FavouriteOf(row)));
    Preferences.SetShowOnConnect(ShowOnConnect->isChecked());
    Preferences.Save();
}

TFavourite* TFavouritesWin::FavouriteOf(QTreeWidgetItem* row)
{
    return FavouriteRow::Of(row);
}

QTreeWidgetItem* TFavouritesWin::AddRow(std::unique_ptr<TFavourite> favourite)
{
    auto* row = new FavouriteRow(std::move(favourite));
    // The favourite has been moved into the row by now, so the texts must come from the row's own
    // record.
    ShowRow(row, row->Record());
    List->addTopLevelItem(row);
    return row;
}

// The list allows several selected rows. Editing and joining take the first one reported here,
// while deleting takes them all.
QTreeWidgetItem* TFavouritesWin::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = List->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Keeping the host is enough: JoinClick looks the server window up by it at the moment of the
// click, so no pointer to a connection can go stale here.
void TFavouritesWin::SetServer(std::string_view host)
{
    host_ = host;
    Join->setEnabled(!host_.empty());
}

void TFavouritesWin::FormShow()
{
    RestoreColumnLayout(*List->header(), kColumnsKey);
    // A repeated show starts over from the stored list; without this its favourites would be
    // listed twice.
    List->clear();
    const FavouritesMgr& favourites = Preferences.GetFavourites();
    for (std::size_t i = 0; i < favourites.Count(); ++i)
        AddRow(std::make_unique<TFavourite>(*favourites.Get(i)));
    Join->setEnabled(!host_.empty());
    ShowOnConnect->setChecked(Preferences.GetShowOnConnect());
}

void TFavouritesWin::ListClick()
{
    const bool selected = SelectedRow() != nullptr;
    for (QPushButton* button : {Edit, Delete, Join})
        button->setEnabled(selected);
}

void TFavouritesWin::AddClick()
{
    // The dialog runs its own event loop, in which this window may be destroyed. self then turns
    // null, and AddRow must not be reached.
    const QPointer<TFavouritesWin> self(this);
    auto favourite = std::make_unique<TFavourite>();
    if (TFavWin::Edit(this, *favourite) && self)
        AddRow(std::move(favourite));
}

void TFavouritesWin::EditClick()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    const QPointer<TFavouritesWin> self(this);
    // The dialog changes the row's own record in place, so after OK just the texts need
    // refreshing. The stored list sees the change at FormClose.
    if (TFavWin::Edit(this, *FavouriteOf(row)) && self)
        ShowRow(row, *FavouriteOf(row));
}

void TFavouritesWin::DeleteClick()
{
    DeleteSelectedRows(*List);
    // Brings the buttons in line with what is still selected after the deletion.
    ListClick();
}

void TFavouritesWin::ListDblClick()
{
    if (Join->isEnabled())
        JoinClick();
    else
        EditClick();
}

void TFavouritesWin::JoinClick()
{
    const TFavourite* favourite = FavouriteOf(SelectedRow());
    if (!favourite)
        return;
    // frame_ turns null if the frame is destroyed, and the lookup may find no window. Either way
    // nothing is queued, yet the window still closes.
    if (TServerWin* server = frame_ ? frame_->FindServerWin(host_) : nullptr) {
        // Channel #qt with password abc gives "JOIN #qt abc"; with an empty password it is "JOIN
        // #qt", without a trailing blank.
        std::string line = "JOIN " + favourite->Channel;
        if (!favourite->Password.empty())
            line += " " + favourite->Password;
        server->QueueLine(line);
    }
    close();
}

void TFavouritesWin::CloseButtonClick()
{
    close();
}

// The dialog keeps a reference, so the favourite must outlive it.
TFavWin::TFavWin(QWidget* owner, TFavourite& favourite)
    : TEditDialog(owner, QStringLiteral("Edit favourite")), favourite_(favourite)
{
    auto* form = new QFormLayout;
    Channel = AddField(form, QStringLiteral("&Channel"));
    Description = AddField(form, QStringLiteral("&Description"));
    Network = AddField(form, QStringLiteral("&Network"));
    Password = AddField(form, QStringLiteral("&Password"));
    Password->setEchoMode(QLineEdit::Password);
    Description->setMinimumWidth(240);
    Body()->addLayout(form);
}

bool TFavWin::Edit(QWidget* owner, TFavourite& favourite)
{
    return RunModal<TFavWin>(owner, favourite);
}

void TFavWin::FormShow()
{
    ShowBytes(*Channel, favourite_.Channel);
    ShowBytes(*Description, favourite_.Description);
    ShowBytes(*Network, favourite_.Network);
    ShowBytes(*Password, favourite_.Password);
}

// This is where the dialog writes to the favourite; until OK the typed text stays in the fields.
void TFavWin::OkClick()
{
    favourite_.Channel = FieldBytes(*Channel);
    favourite_.Description = FieldBytes(*Description);
    favourite_.Network = FieldBytes(*Network);
    favourite_.Password = FieldBytes(*Password);
    accept();
}
