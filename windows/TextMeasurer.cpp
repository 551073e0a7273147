/*
 * Measures text in the eight style variants of one font. The constructor makes the metrics in
 * index order and Width looks them up by the same index, so the two index functions must stay each
 * other's inverse.
 */
#include "windows/TextMeasurer.h"

namespace {

constexpr int kStyleCount = 8;

int StyleIndex(TextStyle style)
{
    // Bold and italic give 1 + 2 = 3, which StyleOfIndex splits back into the same pair.
    return (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0);
}

TextStyle StyleOfIndex(int index)
{
    return {(index & 1) != 0, (index & 2) != 0, (index & 4) != 0};
}

}  // namespace

QFont StyledFont(const QFont& base, TextStyle style)
{
    QFont font(base);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

FontMeasurer::FontMeasurer(const QFont& font)
{
    metrics_.reserve(kStyleCount);
    for (int i = 0; i < kStyleCount; ++i)
        metrics_.emplace_back(StyledFont(font, StyleOfIndex(i)));
}

int FontMeasurer::Width(const QString& text, TextStyle style) const
{
    return metrics_[static_cast<std::size_t>(StyleIndex(style))].horizontalAdvance(text);
}

int FontMeasurer::Height() const
{
    return metrics_.front().height();
}
