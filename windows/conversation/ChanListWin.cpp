/*
 * Shows a server's channel listing as a table that can be sorted and filtered. BeginList empties
 * and disables the window, AddEntry passes channels to the model, and EndList applies the filter
 * fields, which is what makes the new entries appear, before enabling the window again. Header
 * clicks change the sort order, a double click queues a JOIN and Refresh queues a LIST. Placement
 * and column layout are restored on construction and saved when the window closes.
 */
#include "windows/conversation/ChanListWin.h"

#include "session/IRCSession.h"
#include "session/ServerConnection.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/ServerWin.h"
#include "windows/forms/ColumnLayout.h"
#include "windows/forms/FormStorage.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

constexpr int kMinimumWidth = 477;

QSpinBox* UserCount(QWidget* parent, int value)
{
    auto* box = new QSpinBox(parent);
    // The range must come first: a spin box starts with a maximum of 99, and setValue would cut
    // 99999 down to that.
    box->setRange(0, INT_MAX);
    box->setValue(value);
    return box;
}

}  // namespace

// Being a child of the server window it is destroyed with it, while Qt::Window still makes it a
// window of its own.
TChanListWin::TChanListWin(TServerWin& server) : QWidget(&server, Qt::Window), server_(server)
{
    setWindowTitle(QStringLiteral("Channel list"));
    model_ = new ChanListModel(this);
    list_ = new QTableView(this);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows spares the view from measuring the rows of a long listing.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    QHeaderView& header = *list_->horizontalHeader();
    header.setSectionsClickable(true);
    header.setSortIndicatorShown(true);
    header.setStretchLastSection(true);
    header.setHighlightSections(false);
    header.resizeSection(ColumnChannel, 100);
    header.resizeSection(ColumnTopic, 378);
    header.setSortIndicator(ColumnChannel, Qt::AscendingOrder);
    // The widths and sort order set above are the defaults, so they must come before the stored
    // layout is applied.
    RestoreColumnLayout(header, kColumnsKey);
    // The sort is read back from the header so that the arrow and the model agree. The clamp keeps
    // it on a real column: -1 becomes 0 and 5 becomes 2.
    sortColumn_ = std::clamp(header.sortIndicatorSection(), 0, 2);
    ascending_ = header.sortIndicatorOrder() == Qt::AscendingOrder;
    model_->Sort(sortColumn_, ascending_);

    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    // Puts the caption above its field; as buddies, the caption's Alt key moves the focus to the
    // field.
    const auto labelled = [panel, grid](const char* caption, QWidget* field, int column) {
        auto* label = new QLabel(QString::fromLatin1(caption), panel);
        label->setBuddy(field);
        grid->addWidget(label, 0, column);
        grid->addWidget(field, 1, column);
    };
    chanName_ = new QLineEdit(panel);
    topic_ = new QLineEdit(panel);
    minUsers_ = UserCount(panel, 0);
    maxUsers_ = UserCount(panel, 99999);
    labelled("Channel &name", chanName_, 0);
    labelled("&Topic", topic_, 1);
    labelled("Min &users", minUsers_, 2);
    labelled("Max u&sers", maxUsers_, 3);
    refresh_ = new QPushButton(QStringLiteral("&Refresh"), panel);
    filter_ = new QPushButton(QStringLiteral("&Filter"), panel);
    grid->addWidget(refresh_, 1, 4);
    grid->addWidget(filter_, 1, 5);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    layout->addWidget(panel);

    connect(&header, &QHeaderView::sectionClicked, this, &TChanListWin::ListColumnClick);
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] { ListDblClick(); });
    connect(refresh_, &QPushButton::clicked, this, &TChanListWin::RefreshClick);
    connect(filter_, &QPushButton::clicked, this, &TChanListWin::FilterClick);

    setMinimumWidth(kMinimumWidth);
    resize(640, 420);
    // Comes after the default size, which would otherwise overwrite a restored one.
    RestoreFormPlacement(*this, kFormName);
}

// Covers a window destroyed while still showing, for which no closeEvent has saved the layout.
TChanListWin::~TChanListWin()
{
    // Closing saved it already.
    if (isVisible())
        SaveLayout();
}

void TChanListWin::BeginList()
{
    Clear();
    show();
    raise();
    activateWindow();
    // Keeps the user from filtering, sorting or refreshing while the listing is still coming in.
    setEnabled(false);
    // A second BeginList may come before EndList. Saving the cursor again would then record the
    // wait cursor as the one to restore.
    if (!listing_) {
        // Notes whether the window had a cursor of its own; if not, EndList must unset it so that
        // the window inherits one again.
        hadCursor_ = testAttribute(Qt::WA_SetCursor);
        savedCursor_ = cursor();
    }
    setCursor(Qt::WaitCursor);
    listing_ = true;
}

void TChanListWin::AddEntry(std::string_view channel, std::int64_t users, std::string_view topic)
{
    model_->AddEntry(channel, users, topic);
}

void TChanListWin::EndList()
{
    // Filters with whatever the fields hold now, so a new listing appears already narrowed and
    // sorted.
    FilterClick();
    // Without a BeginList before it there is no saved cursor, and the present one is left alone.
    if (listing_) {
        if (hadCursor_)
            setCursor(savedCursor_);
        else
            unsetCursor();
    }
    listing_ = false;
    setEnabled(true);
}

void TChanListWin::Clear()
{
    model_->Clear();
}

void TChanListWin::FilterClick()
{
    ChanListFilter filter;
    filter.name = chanName_->text().toUtf8().toStdString();
    filter.topic = topic_->text().toUtf8().toStdString();
    filter.minUsers = minUsers_->value();
    filter.maxUsers = maxUsers_->value();
    // The refilled list keeps its place.
    QScrollBar* scroll = list_->verticalScrollBar();
    // Read before the filter runs, because the model's reset may move the scroll bar.
    const int position = scroll->value();
    model_->Filter(filter);
    // The layout is done at once so that the scroll bar has the range of the new rows. Left
    // pending, setValue would be held to an outdated range; a position beyond a shorter list ends
    // at its last row.
    list_->doItemsLayout();
    scroll->setValue(position);
}

void TChanListWin::ListColumnClick(int column)
{
    // A click on the sorted column turns the order round, and another column starts ascending:
    // from Users descending, a click on Topic gives Topic ascending.
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = true;
    }
    // The header also moves its arrow by itself on a click; setting it from the fields keeps it in
    // step with the model.
    list_->horizontalHeader()->setSortIndicator(sortColumn_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    model_->Sort(sortColumn_, ascending_);
}

void TChanListWin::ListDblClick()
{
    const QModelIndex current = list_->currentIndex();
    // After a filter or sort there may be no current row, and ShownEntry needs a valid one.
    if (!current.isValid())
        return;
    const std::string& name = model_->ShownEntry(current.row()).name;
    // A listed "0" would leave every channel, "#a,#b" join two.
    if (IsJoinableListedChannel(name, server_.Connection().Session().ChanTypes))
        server_.QueueLine("JOIN " + name);
}

void TChanListWin::RefreshClick()
{
    // Only asks for a new listing; the old rows stay until the model is cleared.
    server_.QueueLine("LIST");
}

void TChanListWin::closeEvent(QCloseEvent* event)
{
    // The destructor skips a hidden window, so an ordinary close has to save here.
    SaveLayout();
    QWidget::closeEvent(event);
}

void TChanListWin::SaveLayout() const
{
    SaveFormPlacement(*this, kFormName);
    SaveColumnLayout(*list_->horizontalHeader(), kColumnsKey);
}
