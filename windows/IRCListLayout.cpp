// The view's layout: column widths, wrapping of the rows that come into
// view, the scroll range and the lines to draw, bottom-up.
#include "windows/IRCList.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

// Turns the scroll position into the lines to draw, wrapping a row only when the walk up from the
// bottom reaches it. The scroll value counts from one: 8 puts entry 7 at the bottom, 0 shows
// nothing. A row not yet wrapped has a single entry in entries_; WrapEntry adds the others and
// shifts the position by as many. A changed wrap width first sends the rows through Rewrap, and
// the column widths must be known before that, since wrapping gets what they leave.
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
    // Set before NickColumnWidth runs, which divides the view's height into rows by it.
    lineHeight_ = textHeight + 1;
    const int visible = std::min(height() / textHeight, RowCount());
    {
        const QSignalBlocker blocker(scrollBar_);
        scrollBar_->setPageStep(std::max(visible - 1, 0));
    }

    int bottom = std::min(scrollBar_->value() - 1, LineEntryCount() - 1);
    int current = bottom;
    timestampWidth_ = options_.IsSet(kShowTimestamp) ? measurer.Width(QStringLiteral("22.59.59"), {}) + 4 : 0;
    nickWidth_ = options_.IsSet(kShowNick) ? NickColumnWidth(current) : 0;
    const int wrapWidth = bitmapWidth_ - (timestampWidth_ + nickWidth_) - 4;
    if (wrapWidth != wrapWidth_)
        Rewrap(wrapWidth, current, bottom);

    // With a height of 100 and a line height of 15 the first line gets top 83 and bottom 100, the
    // next 68 and 85.
    int top = height() - 2;
    int lineBottom = height();
    while (bottom >= 0 && lineBottom > 0) {
        if (!entries_[static_cast<std::size_t>(bottom)].row->IsWrapped())
            WrapEntry(bottom, current, wrapWidth);
        top -= lineHeight_;
        visibleLines_.push_back({bottom, top, lineBottom});
        lineBottom -= lineHeight_;
        --bottom;
    }
    // Read again because the loop has used up bottom and WrapEntry may have moved the scroll
    // position.
    bottomLine_ = std::min(scrollBar_->value() - 1, LineEntryCount() - 1);
}

// Every row back to one unwrapped entry; current follows its row.
void TIRCList::Rewrap(int width, int& current, int& bottom)
{
    // Entry indexes die with entries_.clear(), but the row itself stays in rows_, so its pointer
    // can find the place again.
    const IRCListRow* remembered = current >= 0 ? entries_[static_cast<std::size_t>(current)].row : nullptr;
    entries_.clear();
    for (const auto& row : rows_) {
        row->ClearLines();
        entries_.push_back({row.get(), 0});
    }
    wrapWidth_ = width;
    if (remembered) {
        // With one entry per row, a row's index is also its entry's index.
        current = RowIndex(remembered);
        bottom = current;
    }
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setMaximum(RowCount());
}

// Wraps the row of entry bottom and gives it an entry per line; bottom moves
// to its last line and the position keeps the current line at the bottom.
void TIRCList::WrapEntry(int& bottom, int& current, int width)
{
    IRCListRow* row = entries_[static_cast<std::size_t>(bottom)].row;
    row->Wrap(width, Measurer(), BaseFor(*row));
    const int extra = std::max(static_cast<int>(row->LineCount()) - 1, 0);
    std::vector<RowPtr> more;
    more.reserve(static_cast<std::size_t>(extra));
    for (int k = 1; k <= extra; ++k)
        more.push_back({row, k});
    entries_.insert(entries_.begin() + bottom + 1, more.begin(), more.end());
    // If entry 5 is both current and bottom and its row takes 3 lines, entries 6 and 7 are
    // inserted, both indexes become 7 and the scroll value 8.
    if (current >= bottom)
        current += extra;
    bottom += extra;
    SetScroll(LineEntryCount(), current + 1);
}

int TIRCList::NickColumnWidth(int current) const
{
    const TextMeasurer& measurer = Measurer();
    if (!options_.IsSet(kAdaptToNick) || current < 0)
        return measurer.Width(QStringLiteral("WWWWWWWWW"), {}) + 4;
    int widest = 0;
    // Counts one line per row, so wrapped rows only make it look further up than the view reaches.
    // Height 100 and line height 15 measure up to 7 rows.
    int budget = height();
    for (int i = RowIndex(entries_[static_cast<std::size_t>(current)].row); i >= 0 && budget >= 0; --i) {
        widest = std::max(widest, rows_[static_cast<std::size_t>(i)]->NickWidth(measurer, measurerGeneration_) + 4);
        budget -= lineHeight_;
    }
    return widest;
}

int TIRCList::RowIndex(const IRCListRow* row) const
{
    // Needs a non-empty rows_ whose serials run without gaps: with 12 at the front, serial 14 is
    // index 2.
    return static_cast<int>(row->Serial() - rows_.front()->Serial());
}
