// Hit tests, link hints, double-clicks on links and selecting with the mouse.
#include "windows/view/IRCList.h"

#include "platform/DisplayText.h"
#include "windows/view/Hotspot.h"
#include "windows/view/LineRuns.h"
#include "windows/view/LinkDesktopQt.h"
#include "windows/view/RowBytes.h"
#include "windows/view/ServerLineSink.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Stands for a column right of the last character; as a selection's end it takes in the rest of
// the line.
constexpr int kPastTheEnd = 1000000;

}  // namespace

int TIRCList::GetRowAt(int y, bool forLinks) const
{
    LayOutIfChanged();
    int line = bottomLine_;
    int lineBottom = height() - lineHeight_;
    while (line >= 0 && lineBottom > y) {
        --line;
        lineBottom -= lineHeight_;
    }
    return !forLinks && line < 0 ? 0 : line;
}

// Columns are 1-based byte positions in the line's stripped text, each at
// the first byte of the character under x.
int TIRCList::GetColumnAt(int line, int x, bool forLinks) const
{
    const int textLeft = timestampWidth_ + nickWidth_;
    // Column 0 means no character: left of the text, no such entry, or a row whose empty text has
    // no lines.
    if (!IsEntry(line) || x < textLeft)
        return 0;
    const RowPtr entry = entries_[static_cast<std::size_t>(line)];
    const IRCListRow& row = *entry.row;
    if (static_cast<std::size_t>(entry.line) >= row.LineCount())
        return 0;

    const int dx = x - textLeft;
    const TextMeasurer& measurer = Measurer();
    const DrawBase base = BaseFor(row);
    // Styles change the widths, so the walk has to start in the state the earlier wrapped lines
    // left behind.
    DrawState state = row.StateBeforeLine(static_cast<std::size_t>(entry.line), base);
    int covered = 0;
    int column = -1;
    ForEachRun(row.Line(static_cast<std::size_t>(entry.line)), state, base, [&](std::string_view run, std::size_t offset) {
        const int runWidth = PieceWidth(run, row.IsUtf8(), state.Style(), measurer);
        // Runs that end left of dx are skipped whole; only the run that reaches dx is measured
        // character by character.
        if (covered + runWidth < dx) {
            covered += runWidth;
            return true;
        }
        // The first character whose right edge reaches dx, or the last.
        std::size_t i = 0;
        int prefix = covered;
        // With three one-byte characters of 10 pixels at the line's start and dx 15, prefix goes
        // 10, 20 and stops at i 1, which is column 2. CharAt moves next to the following
        // character, so i stays on the first byte of the current one.
        while (true) {
            std::size_t next = i;
            prefix += measurer.Advance(CharAt(run, next, row.IsUtf8()), state.Style());
            if (next >= run.size() || prefix >= dx)
                break;
            i = next;
        }
        column = static_cast<int>(offset + i) + 1;
        return false;
    });
    // No run reached dx, so x is right of the text or the line has no text bytes. Links must not
    // be hit there, while a selection extends past the last character.
    if (column < 0)
        return forLinks ? -1 : kPastTheEnd;
    return column;
}

// Turns an index into entries_ into the row and the wrapped line within it. The caller checks
// IsEntry(line) first, as nothing here does.
const Hotspot* TIRCList::HotspotAt(int line, int column) const
{
    const RowPtr entry = entries_[static_cast<std::size_t>(line)];
    return entry.row->HotspotAt(entry.line, column);
}

void TIRCList::CheckHotspots(int line, int column)
{
    // Both hit tests report a miss as -1, which is tested before the entry is looked up.
    const Hotspot* hit = line >= 0 && column >= 0 && IsEntry(line) ? HotspotAt(line, column) : nullptr;
    if (hit) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Double click to open ") + DecodeForDisplay(hit->GetURL()));
    } else {
        unsetCursor();
        setToolTip(QString());
    }
}

// Puts the two ends in reading order, whichever way the mouse was dragged. On one line the columns
// decide: from column 5 back to column 2 gives 2 to 5, which highlights columns 2 to 4 because the
// end is excluded. Across lines each column stays with its own line.
TIRCList::SelectionBounds TIRCList::GetSelectionBoundaries() const
{
    if (anchor_.line == current_.line)
        return {{anchor_.line, std::min(anchor_.column, current_.column)}, {anchor_.line, std::max(anchor_.column, current_.column)}};
    if (anchor_.line < current_.line)
        return {anchor_, current_};
    return {current_, anchor_};
}

LineSelection TIRCList::SelectionOf(int line) const
{
    if (!options_.IsSet(kSelecting))
        return {};
    return SelectionInBounds(line, GetSelectionBoundaries());
}

LineSelection TIRCList::SelectionInBounds(int line, const SelectionBounds& bounds)
{
    if (line < bounds.first.line || line > bounds.last.line)
        return {};
    LineSelection selection{true, bounds.first.column, bounds.last.column};
    if (bounds.first.line != bounds.last.line) {
        if (line != bounds.first.line)
            selection.start = 0;
        if (line != bounds.last.line)
            selection.end = kPastTheEnd;
    }
    return selection;
}

void TIRCList::mousePressEvent(QMouseEvent* event)
{
    // The press that comes with a double-click.
    if (options_.IsSet(kDoubleClicked)) {
        options_.Clear(kDoubleClicked);
        return;
    }
    // The column widths and the bottom entry are read below, so a pending change has to be laid
    // out first.
    LayOutIfChanged();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !rows_.empty() && pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0
        && pos.y() <= height()) {
        // Kept for mouseDoubleClickEvent, which looks for a link here and not where the second
        // click falls.
        mouseDown_ = pos;
        options_.Set(kSelecting);
        // Where the drag begins decides whether DrawLineCells also marks the timestamp and nick
        // cells, so these bits hold until the release.
        if (options_.IsSet(kShowTimestamp) && pos.x() < timestampWidth_)
            options_.Set(kSelectFromTimestamp);
        else if (options_.IsSet(kShowNick) && pos.x() < timestampWidth_ + nickWidth_)
            options_.Set(kSelectFromNick);
        anchor_.line = GetRowAt(pos.y(), false);
        anchor_.column = GetColumnAt(anchor_.line, pos.x(), false);
        // Both ends start equal, an empty range that highlights no text until the mouse moves.
        current_ = anchor_;
    }
    emit OnMouseDown(event->button(), event->modifiers(), pos);
}

void TIRCList::mouseMoveEvent(QMouseEvent* event)
{
    LayOutIfChanged();
    const QPoint pos = event->position().toPoint();
    if (options_.IsSet(kSelecting)) {
        int y = pos.y();
        // Dragging past the top or bottom edge scrolls one step for each move event, within the
        // scroll bar's range. y is then put back inside the view, so that the end of the selection
        // lands on the line at that edge.
        if (y < 0) {
            if (scrollBar_->value() > scrollBar_->minimum()) {
                SetScrollPosition(scrollBar_->value() - 1);
                Refresh();
            }
            y = 0;
        } else if (y > height()) {
            if (scrollBar_->value() < scrollBar_->maximum()) {
                SetScrollPosition(scrollBar_->value() + 1);
                Refresh();
            }
            y = height() - 1;
        }
        // Looked up after the scrolling, so the selection reaches the line that has just come into
        // view.
        current_.line = GetRowAt(y, false);
        current_.column = GetColumnAt(current_.line, std::max(pos.x(), 0), false);
        Refresh();
    } else if (pos.x() >= timestampWidth_ + nickWidth_ && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height()) {
        // Links are looked for only while nothing is being selected, and only over the text
        // column.
        const int line = GetRowAt(pos.y(), true);
        CheckHotspots(line, GetColumnAt(line, pos.x(), true));
    }
    emit OnMouseMove(event->modifiers(), pos);
}

void TIRCList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && options_.IsSet(kSelecting)) {
        // Copied before the bits are cleared, because SelectionOf reports no selection once
        // kSelecting is off.
        CopyToClipboard();
        options_.Clear(kSelecting | kSelectFromTimestamp | kSelectFromNick);
        Refresh();
    }
    FocusInput();
    // A slot on OnMouseUp may delete this view; OnClick is then not emitted.
    const QPointer<TIRCList> self(this);
    emit OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
    if (self && event->button() == Qt::LeftButton)
        emit OnClick();
}

void TIRCList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointer<TIRCList> self(this);
    const int line = GetRowAt(mouseDown_.y(), true);
    options_.Clear(kSelecting | kSelectFromTimestamp | kSelectFromNick);
    options_.Set(kDoubleClicked);
    // A copy, since opening may show a dialog or add rows while the hotspot's own row changes or
    // goes.
    std::optional<Hotspot> hit;
    if (IsEntry(line)) {
        if (const Hotspot* hotspot = HotspotAt(line, GetColumnAt(line, mouseDown_.x(), true)))
            hit = *hotspot;
    }
    if (!hit)
        emit OnDblClick();
    else if (hit->Kind() != LinkKind::Other) {
        // A link that cannot be opened says so in this view.
        const LinkFailureReport report([self](const QString& line) {
            // A report that comes after the view is gone is dropped.
            if (self)
                self->AddRow(std::nullopt, line.toStdString(), EvError);
        });
        hit->Open(linkOpener_ ? *linkOpener_ : DesktopLinkOpener());
    }
    else if (server_)
        server_->QueueLine("JOIN " + hit->Text());
    // Opening may have asked the user, and the window may be gone.
    if (!self)
        return;
    // Qt's handler sends the press that the double-click bit swallows.
    QWidget::mouseDoubleClickEvent(event);
}

void TIRCList::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is made at the first request and then reused; while the source gives none, it is
    // asked again each time.
    if (!popupMenu_ && popupSource_)
        popupMenu_ = popupSource_();
    if (!popupMenu_) {
        event->ignore();
        return;
    }
    popupMenu_->popup(event->globalPos());
    event->accept();
}
