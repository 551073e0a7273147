/*
 * Paints rectangles and styled text runs through a QPainter. A run is first tried as glyphs placed
 * by the cached advances, the ones FontMeasurer also reports, so drawing agrees with layout; text
 * that does not qualify goes to drawText. The clip set for a run is switched off after it.
 */
#include "windows/view/RunSink.h"

#include "windows/view/CharAdvances.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

PainterRunSink::PainterRunSink(QPainter& painter, const QFont& font)
    : painter_(painter), advances_(CharAdvances::ForFont(font))
{
}

void PainterRunSink::FillRect(const QRect& rect, const QColor& colour)
{
    painter_.setClipping(false);
    painter_.fillRect(rect, colour);
}

void PainterRunSink::DrawRun(int x, int top, const QRect& clip, const QString& text, TextStyle style, const QColor& colour)
{
    painter_.setFont(advances_->Font(style));
    painter_.setPen(colour);
    painter_.setClipRect(clip);
    // Both take the baseline.
    const int baseline = top + advances_->Metrics(style).ascent();
    if (!DrawPlainGlyphs(x, baseline, text, style))
        painter_.drawText(x, baseline, text);
    painter_.setClipping(false);
}

bool PainterRunSink::DrawPlainGlyphs(int x, int baseline, const QString& text, TextStyle style)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // Shaping hides the soft hyphen; a glyph run would draw it.
        return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x250 && u != 0xAD);
    });
    // Glyph runs leave out the underline.
    if (!plain || style.underline)
        return false;
    const QRawFont& raw = advances_->RawFont(style);
    if (!raw.isValid())
        return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    // Positions pair one to one with UTF-16 units, so the glyph count must match. Index 0 is the
    // font's missing glyph; drawText can find the character in another font.
    if (glyphs.size() != text.size() || glyphs.contains(0u))
        return false;
    QList<QPointF> positions;
    positions.reserve(text.size());
    // Positions are relative to the run's origin: advances of 7, 5 and 6 put the glyphs at 0, 7
    // and 12.
    int pen = 0;
    for (QChar c : text) {
        positions.append(QPointF(pen, 0));
        pen += advances_->Advance(c.unicode(), style);
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter_.drawGlyphRun(QPointF(x, baseline), run);
    return true;
}
