/*
 * Paints filled rectangles and styled text runs through a borrowed painter. A run takes its font
 * from a cache with one face per style, then tries to draw as bare glyphs placed by the shared
 * advance table, and falls back to drawText when that is refused. Both ways start from the same
 * baseline, and clipping is switched off again after each run.
 */
#include "windows/RunSink.h"

#include "windows/CharAdvances.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

PainterRunSink::PainterRunSink(QPainter& painter, const QFont& font)
    : painter_(painter), font_(font), advances_(CharAdvances::ForFont(font))
{
}

void PainterRunSink::FillRect(const QRect& rect, const QColor& colour)
{
    painter_.setClipping(false);
    painter_.fillRect(rect, colour);
}

const PainterRunSink::StyledFace& PainterRunSink::Face(TextStyle style)
{
    // Bold, italic and underline count 1, 2 and 4, so bold with underline takes slot 5. A slot is
    // filled on first use and then kept.
    std::optional<StyledFace>& face = faces_[(style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0)];
    if (!face) {
        const QFont font = StyledFont(font_, style);
        face = StyledFace{font, QRawFont::fromFont(font), QFontMetrics(font).ascent()};
    }
    return *face;
}

void PainterRunSink::DrawRun(int x, int top, const QRect& clip, const QString& text, TextStyle style, const QColor& colour)
{
    const StyledFace& face = Face(style);
    painter_.setFont(face.font);
    painter_.setPen(colour);
    painter_.setClipRect(clip);
    // Both take the baseline.
    const int baseline = top + face.ascent;
    if (!DrawPlainGlyphs(face, x, baseline, text, style))
        painter_.drawText(x, baseline, text);
    painter_.setClipping(false);
}

bool PainterRunSink::DrawPlainGlyphs(const StyledFace& face, int x, int baseline, const QString& text, TextStyle style)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // Shaping hides the soft hyphen; a glyph run would draw it.
        return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x250 && u != 0xAD);
    });
    // Glyph runs leave out the underline.
    if (!plain || style.underline || !face.raw.isValid())
        return false;
    const QList<quint32> glyphs = face.raw.glyphIndexesForString(text);
    // Positions are made per UTF-16 unit, so the counts must agree. Index 0 is the font's missing
    // glyph, for which drawText can look in other fonts.
    if (glyphs.size() != text.size() || glyphs.contains(0u))
        return false;
    QList<QPointF> positions;
    positions.reserve(text.size());
    int pen = 0;
    for (QChar c : text) {
        positions.append(QPointF(pen, 0));
        // Offsets are relative to x: advances of 7 and 8 put three characters at 0, 7 and 15.
        pen += advances_->Advance(c.unicode(), style);
    }
    QGlyphRun run;
    run.setRawFont(face.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter_.drawGlyphRun(QPointF(x, baseline), run);
    return true;
}
