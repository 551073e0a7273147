// Drawing the laid-out view: the three columns, each visible line's
// timestamp, nick and formatted text, and the line along the bottom.
#include "windows/view/IRCList.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"
#include "settings/ColorSet.h"
#include "windows/QtColors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The cell from (left, top) to (right, bottom), both ends excluded.
QRect Cell(int left, int top, int right, int bottom)
{
    // QRect takes a size, not a second corner: Cell(2, 0, 50, 20) is 48 wide and its last pixel
    // column is 49.
    return QRect(left, top, right - left, bottom - top);
}

// Used for selected timestamp and nick cells; selected text takes the palette's highlight colours
// instead.
const QColor kSelectedCellText = Qt::white;
const QColor kSelectedCellBackground = QColor(0, 0, 255);

}  // namespace

void TIRCList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Left of the scroll bar, beside the text area.
    const int viewWidth = width() - scrollBar_->width();
    // The two pixels beside the scroll bar get the text background; the limit keeps the left edge
    // from going negative in a very narrow view.
    const int stripLeft = std::max(viewWidth - 2, 0);
    painter.fillRect(Cell(stripLeft, 0, viewWidth, height()), ToQColor(colours_->GetColor(ClrTextBackground)));
    PainterRunSink sink(painter, font());
    Paint(sink, event->rect());
}

// Lays out first, because Draw only reads the finished layout and the visible lines. An invalid
// area means the whole view.
void TIRCList::Paint(RunSink& sink, const QRect& area)
{
    Layout();
    if (laidOut_)
        Draw(sink, area.isValid() ? area : rect());
}

// Paints from back to front: the column backgrounds, then the lines that touch area, then the
// one-pixel line along the bottom, which covers any text that reaches into it.
void TIRCList::Draw(RunSink& sink, const QRect& area) const
{
    const QRect bitmap(0, 0, bitmapWidth_, height());
    const auto fill = [&](const QRect& rect, const QColor& colour) {
        const QRect inside = rect.intersected(bitmap);
        if (!inside.isEmpty())
            sink.FillRect(inside, colour);
    };
    const int textLeft = timestampWidth_ + nickWidth_;
    fill(Cell(0, 0, timestampWidth_, height()), ToQColor(colours_->GetColor(ClrTimestampBackground)));
    fill(Cell(timestampWidth_, 0, textLeft, height()), ToQColor(colours_->GetColor(ClrNickBackground)));
    fill(Cell(textLeft, 0, bitmapWidth_, height()), ToQColor(colours_->GetColor(ClrTextBackground)));
    for (const VisibleLine& visible : visibleLines_)
        if (visible.bottom > area.top() && visible.top <= area.bottom())
            DrawLineCells(sink, visible);
    fill(Cell(0, height() - 1, bitmapWidth_, height()), palette().color(QPalette::Button));
}

void TIRCList::DrawLineCells(RunSink& sink, const VisibleLine& visible) const
{
    const QRect bitmap(0, 0, bitmapWidth_, height());
    const RowPtr entry = entries_[static_cast<std::size_t>(visible.entry)];
    const IRCListRow& row = *entry.row;
    const LineSelection selection = SelectionOf(visible.entry);
    // mousePressEvent sets one of these two bits or neither, depending on the column the drag
    // began in.
    const bool fromTimestamp = selection.on && options_.IsSet(kSelectFromTimestamp);
    const bool fromColumns = selection.on && options_.IsSet(kSelectFromTimestamp | kSelectFromNick);
    const TextMeasurer& measurer = Measurer();

    // Only a row's first wrapped line carries the timestamp and the nick; on its further lines
    // these cells keep the plain background.
    if (options_.IsSet(kShowTimestamp) && entry.line == 0) {
        const QRect clip = Cell(2, visible.top, timestampWidth_, visible.bottom).intersected(bitmap);
        const QString text = DecodeForDisplay(row.Timestamp());
        if (fromTimestamp) {
            sink.FillRect(clip, kSelectedCellBackground);
            sink.DrawRun(2, visible.top, clip, text, {}, kSelectedCellText);
        } else {
            sink.DrawRun(2, visible.top, clip, text, {}, ToQColor(colours_->GetColor(ClrTimestamp)));
        }
    }
    const int textLeft = timestampWidth_ + nickWidth_;
    if (options_.IsSet(kShowNick) && entry.line == 0) {
        const QRect clip = Cell(timestampWidth_ + 2, visible.top, textLeft, visible.bottom).intersected(bitmap);
        QString nick = DecodeForDisplay(row.Nick());
        int nickWidth = row.NickWidth(measurer, measurerGeneration_);
        // Two pixels stay free on each side. In a column of 100 that starts at 50, a nick of 130
        // is shortened to at most 96; if it fills that, x is 150 - 96 - 2 = 52, the left edge of
        // the clip.
        if (nickWidth > nickWidth_ - 4) {
            nick = ElideToWidth(measurer, nick, nickWidth_ - 4);
            // Measured again because the shortened nick can be narrower than the limit, and x
            // aligns its right edge.
            nickWidth = measurer.Width(nick, {});
        }
        const int x = textLeft - nickWidth - 2;
        if (fromColumns) {
            sink.FillRect(clip, kSelectedCellBackground);
            sink.DrawRun(x, visible.top, clip, nick, {}, kSelectedCellText);
        } else {
            const int colour = row.Nick().starts_with(kLabelOpen) ? ClrEventLabel : ClrNick;
            sink.DrawRun(x, visible.top, clip, nick, {}, ToQColor(colours_->GetColor(colour)));
        }
    }
    // A row with empty text has no lines but still shows its timestamp and nick, so this test has
    // to come after those cells.
    if (static_cast<std::size_t>(entry.line) >= row.LineCount())
        return;
    const QRect clip = Cell(textLeft + 2, visible.top, bitmapWidth_, visible.bottom);
    const LineCanvas canvas{sink, measurer, clip, lineHeight_, palette().color(QPalette::Highlight),
                            palette().color(QPalette::HighlightedText)};
    const DrawBase base = BaseFor(row);
    // Colours and styles opened on an earlier wrapped line carry on into this one, even when that
    // line is scrolled out of view.
    DrawState state = row.StateBeforeLine(static_cast<std::size_t>(entry.line), base);
    DrawLine(canvas, row.Line(static_cast<std::size_t>(entry.line)), row.IsUtf8(), state, base, textLeft + 2, visible.top, selection);
}
