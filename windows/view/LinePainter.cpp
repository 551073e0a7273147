/*
 * Draws a wrapped line by walking its runs and cutting each at the edges of the selection into up
 * to three pieces. Each piece is decoded, measured and sent to the sink, and moves x on to where
 * the next one starts. The selection is first turned from columns into byte offsets, which are
 * then compared with each run's stripped offset.
 */
#include "windows/view/LinePainter.h"

#include "windows/view/LineRuns.h"
#include "windows/QtColors.h"
#include "windows/view/RowBytes.h"

#include <algorithm>

namespace {

// The selected bytes of the stripped line, end excluded.
struct SelectedBytes {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Columns 3 to 6 become bytes 2 to 5, the end excluded. An empty or reversed range gives 0 to 0,
// which selects nothing.
SelectedBytes SelectedRange(const LineSelection& selection)
{
    if (!selection.on || selection.end <= std::max(selection.start, 1))
        return {};
    return {static_cast<std::size_t>(std::max(selection.start, 1) - 1), static_cast<std::size_t>(selection.end - 1)};
}

void DrawPiece(const LineCanvas& canvas, std::string_view piece, bool utf8, const DrawState& state, bool selected, int& x,
               int top)
{
    const QString text = DecodeRowPiece(piece, utf8);
    const int width = PieceWidth(piece, utf8, state.Style(), canvas.measurer);
    // A selected piece gives up its own colours but keeps its style.
    if (selected) {
        canvas.sink.FillRect(QRect(x, top, width, canvas.lineHeight).intersected(canvas.clip), canvas.highlight);
        canvas.sink.DrawRun(x, top, canvas.clip, text, state.Style(), canvas.highlightText);
    } else {
        if (state.hasBackground)
            canvas.sink.FillRect(QRect(x, top, width, canvas.measurer.Height()).intersected(canvas.clip), ToQColor(state.background));
        canvas.sink.DrawRun(x, top, canvas.clip, text, state.Style(), ToQColor(state.foreground));
    }
    x += width;
}

}  // namespace

void DrawLine(const LineCanvas& canvas, std::string_view line, bool utf8, DrawState& state, const DrawBase& base, int x,
              int top, const LineSelection& selection)
{
    const SelectedBytes selected = SelectedRange(selection);
    ForEachRun(line, state, base, [&](std::string_view run, std::size_t offset) {
        const std::size_t end = offset + run.size();
        // For a run of 5 bytes at offset 10 and selected bytes 12 to 20, from is 2 and to is 5:
        // two plain bytes, then three highlighted. A run outside the selection has from equal to
        // to and is drawn in one plain piece.
        const std::size_t from = std::clamp(selected.begin, offset, end) - offset;
        const std::size_t to = std::clamp(selected.end, offset, end) - offset;
        if (from > 0)
            DrawPiece(canvas, run.substr(0, from), utf8, state, false, x, top);
        if (to > from)
            DrawPiece(canvas, run.substr(from, to - from), utf8, state, true, x, top);
        if (to < run.size())
            DrawPiece(canvas, run.substr(to), utf8, state, false, x, top);
        return true;
    });
}
