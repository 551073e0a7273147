#include "windows/RunSink.h"

#include <QFontMetrics>
#include <QPainter>

PainterRunSink::PainterRunSink(QPainter& painter, const QFont& font) : painter_(painter), font_(font) {}

void PainterRunSink::FillRect(const QRect& rect, const QColor& colour)
{
    painter_.setClipping(false);
    painter_.fillRect(rect, colour);
}

const PainterRunSink::StyledFace& PainterRunSink::Face(TextStyle style)
{
    std::optional<StyledFace>& face = faces_[(style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0)];
    if (!face) {
        const QFont font = StyledFont(font_, style);
        face = StyledFace{font, QFontMetrics(font).ascent()};
    }
    return *face;
}

void PainterRunSink::DrawRun(int x, int top, const QRect& clip, const QString& text, TextStyle style, const QColor& colour)
{
    const StyledFace& face = Face(style);
    painter_.setFont(face.font);
    painter_.setPen(colour);
    painter_.setClipRect(clip);
    // drawText takes the baseline.
    painter_.drawText(x, top + face.ascent, text);
    painter_.setClipping(false);
}
