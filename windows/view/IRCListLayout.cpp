// The view's layout: column widths, wrapping of the rows that came since the
// last layout (of every row when the text area's width changed), the scroll
// range and position, and the lines to draw, bottom-up.
#include "windows/view/IRCList.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

void TIRCList::LayOutIfChanged() const
{
    // The layout is a cache of the rows and the geometry.
    if (changed_)
        const_cast<TIRCList*>(this)->Layout();
}

void TIRCList::Layout()
{
    const int viewWidth = width() - scrollBar_->width();
    laidOut_ = viewWidth - 1 > 0;
    visibleLines_.clear();
    if (!laidOut_)
        return;
    bitmapWidth_ = viewWidth - 2;

    const TextMeasurer& measurer = Measurer();
    const int textHeight = std::max(measurer.Height(), 1);
    lineHeight_ = textHeight + 1;
    const int visible = std::min(height() / textHeight, RowCount());
    {
        const QSignalBlocker blocker(scrollBar_);
        scrollBar_->setPageStep(std::max(visible - 1, 0));
    }

    const int bottomRow = BottomRowIndex();
    timestampWidth_ = options_.IsSet(kShowTimestamp) ? measurer.Width(QStringLiteral("22.59.59"), {}) + 4 : 0;
    nickWidth_ = options_.IsSet(kShowNick) ? NickColumnWidth(bottomRow) : 0;
    const int wrapWidth = bitmapWidth_ - (timestampWidth_ + nickWidth_) - 4;

    const int old = scrollBar_->value();
    int position = old == 0 ? 0 : std::max(old - droppedLines_, 1);
    if (wrapWidth != wrapWidth_) {
        // Scrolled up, the last line of the row at the bottom stays there.
        entries_.clear();
        WrapRows(0, wrapWidth);
        wrapWidth_ = wrapWidth;
        if (bottomRow >= 0) {
            const IRCListRow* row = &rows_[static_cast<std::size_t>(bottomRow)];
            position = 0;
            while (position < static_cast<int>(entries_.size()) && entries_[static_cast<std::size_t>(position)].row != row)
                ++position;
            position += static_cast<int>(std::max<std::size_t>(row->LineCount(), 1));
        }
    } else {
        WrapRows(rows_.size() - pendingRows_, wrapWidth);
    }
    pendingRows_ = 0;
    droppedLines_ = 0;
    const int count = static_cast<int>(entries_.size());
    if (followBottom_)
        position = count;
    followBottom_ = false;
    // Positions below a full view would only show blank space above the
    // oldest line, so the range starts where the view is full.
    const int wholeLines = std::max(height() - 2, 0) / lineHeight_;
    const int minimum = std::min(count, wholeLines);
    position = std::clamp(position, minimum, count);
    if (scrollBar_->minimum() != minimum || scrollBar_->maximum() != count || old != position)
        SetScroll(minimum, count, position);
    changed_ = false;

    int bottom = std::min(position - 1, count - 1);
    bottomLine_ = bottom;
    int top = height() - 2;
    int lineBottom = height();
    while (bottom >= 0 && lineBottom > 0) {
        top -= lineHeight_;
        visibleLines_.push_back({bottom, top, lineBottom});
        lineBottom -= lineHeight_;
        --bottom;
    }
}

// The row shown at the bottom once the waiting rows are laid out, or -1.
int TIRCList::BottomRowIndex() const
{
    if (followBottom_)
        return RowCount() - 1;
    const int value = scrollBar_->value();
    const int position = value == 0 ? 0 : std::max(value - droppedLines_, 1);
    const int line = std::min(position, static_cast<int>(entries_.size())) - 1;
    return line >= 0 ? RowIndex(entries_[static_cast<std::size_t>(line)].row) : -1;
}

// Wraps the rows from first on and gives each an entry per line; a row
// without lines keeps one.
void TIRCList::WrapRows(std::size_t first, int width)
{
    const TextMeasurer& measurer = Measurer();
    for (std::size_t i = first; i < rows_.size(); ++i) {
        IRCListRow* row = &rows_[i];
        row->Wrap(width, measurer, BaseFor(*row));
        const std::size_t lines = std::max<std::size_t>(row->LineCount(), 1);
        for (std::size_t k = 0; k < lines; ++k)
            entries_.push_back({row, static_cast<int>(k)});
    }
}

int TIRCList::NickColumnWidth(int bottomRow) const
{
    const TextMeasurer& measurer = Measurer();
    if (!options_.IsSet(kAdaptToNick) || bottomRow < 0)
        return measurer.Width(QStringLiteral("WWWWWWWWW"), {}) + 4;
    int widest = 0;
    int budget = height();
    for (int i = bottomRow; i >= 0 && budget >= 0; --i) {
        widest = std::max(widest, rows_[static_cast<std::size_t>(i)].NickWidth(measurer, measurerGeneration_) + 4);
        budget -= lineHeight_;
    }
    // A long name (a server's notice label) is cut rather than taking the view.
    return std::min(widest, bitmapWidth_ / kNickColumnShare);
}

int TIRCList::RowIndex(const IRCListRow* row) const
{
    return static_cast<int>(row->Serial() - rows_.front().Serial());
}

int TIRCList::LineEntryCount() const
{
    LayOutIfChanged();
    return static_cast<int>(entries_.size());
}

RowPtr TIRCList::LineEntry(int i) const
{
    LayOutIfChanged();
    return entries_[static_cast<std::size_t>(i)];
}

QScrollBar* TIRCList::ScrollBar() const
{
    LayOutIfChanged();
    return scrollBar_;
}

int TIRCList::LineHeight() const
{
    LayOutIfChanged();
    return lineHeight_;
}

int TIRCList::TimestampWidth() const
{
    LayOutIfChanged();
    return timestampWidth_;
}

int TIRCList::NickWidth() const
{
    LayOutIfChanged();
    return nickWidth_;
}
