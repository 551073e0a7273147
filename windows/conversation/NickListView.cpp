/*
 * Turns mouse and drag events on a list of nicks into selection, menu and signals. The nick list
 * is both the view's model and the source of nicks by row, so row numbers must mean the same in
 * both. A right click takes two events: the press sets the selection, and the context menu event
 * then opens the menu on it.
 */
#include "windows/conversation/NickListView.h"

#include "session/channel/NickList.h"
#include "windows/conversation/FileDrop.h"
#include "windows/conversation/NickListDelegate.h"
#include "windows/conversation/StatusGlyphs.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>

#include <algorithm>

TNickListView::TNickListView(QWidget* parent) : QListView(parent)
{
    // Holds because the delegate's size hint depends on the font and not on the row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate; the parent given here frees it.
    setItemDelegate(new TNickListDelegate(this));
    setAcceptDrops(true);
    setDropIndicatorShown(false);
}

QSize TNickListView::minimumSizeHint() const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int nick = fontMetrics().averageCharWidth() * kShortNickChars;
    // With characters 7 pixels wide on average the nick gets 6 * 7 = 42 pixels, beside the glyph,
    // a scroll bar and both frame edges.
    return {kStatusGlyphSize + 2 + nick + bar + 2 * frameWidth(), QListView::minimumSizeHint().height()};
}

void TNickListView::SetNickList(NickList* nicks)
{
    nicks_ = nicks;
    setModel(nicks);
}

void TNickListView::SetPopupMenu(QMenu* menu)
{
    popupMenu_ = menu;
}

void TNickListView::SetPopupMenuSource(std::function<QMenu*()> source)
{
    popupSource_ = std::move(source);
}

void TNickListView::SetInputCtrl(QWidget* input)
{
    input_ = input;
}

std::string TNickListView::NickAtRow(int row) const
{
    const TUser* user = nicks_ ? nicks_->UserAtRow(row) : nullptr;
    return user ? user->Nick : std::string();
}

std::vector<std::string> TNickListView::SelectedNicks() const
{
    std::vector<int> rows;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedRows())
            rows.push_back(index.row());
    // The selection model promises no list order: rows 5 and 2 become 2 and 5 here.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> nicks;
    for (const int row : rows)
        if (std::string nick = NickAtRow(row); !nick.empty())
            nicks.push_back(std::move(nick));
    return nicks;
}

std::string TNickListView::FocusedNick() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? NickAtRow(current.row()) : std::string();
}

void TNickListView::EnableMenuItems()
{
    if (!popupMenu_)
        return;
    const bool any = selectionModel() && selectionModel()->hasSelection();
    for (QAction* item : popupMenu_->actions())
        item->setEnabled(any);
}

void TNickListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QListView::mousePressEvent(event);
        EnableMenuItems();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && selectionModel()) {
        QItemSelectionModel& selection = *selectionModel();
        // A right click on a selected row keeps the whole selection for the menu: with rows 1 and
        // 2 selected, a click on 2 keeps both, a click on 4 leaves 4 alone. Below the last row
        // nothing changes.
        if (!(event->modifiers() & Qt::ControlModifier) && !selection.isSelected(index))
            selection.clearSelection();
        selection.select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    event->accept();
    EnableMenuItems();
}

void TNickListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (input_)
        input_->setFocus();
}

void TNickListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit UsersDblClick();
}

void TNickListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The guarded pointer is null again if the menu is destroyed, and the source is then asked
    // anew.
    if (!popupMenu_ && popupSource_)
        popupMenu_ = popupSource_();
    if (!popupMenu_)
        return;
    // A menu made just now missed the update at the press.
    EnableMenuItems();
    popupMenu_->popup(event->globalPos());
}

void TNickListView::dragEnterEvent(QDragEnterEvent* event)
{
    // The row is left to the move: a drag may enter over empty space, and refusing it here would
    // end it for the whole list.
    if (DroppedFiles(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TNickListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TNickListView::dropEvent(QDropEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const QStringList files = DroppedFiles(*event->mimeData());
    if (!index.isValid() || files.isEmpty()) {
        event->ignore();
        return;
    }
    // Copy, so that the program the files come from does not remove them as moved.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FilesDropped(NickAtRow(index.row()), files);
}
