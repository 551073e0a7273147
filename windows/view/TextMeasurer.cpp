/*
 * Measures text for layout, FontMeasurer taking its metrics and advances from the CharAdvances got
 * for its font. The base Advance goes through the virtual Width, so a measurer need only supply
 * Width and Height.
 */
#include "windows/view/TextMeasurer.h"

#include "windows/view/CharAdvances.h"

QFont StyledFont(const QFont& base, TextStyle style)
{
    QFont font(base);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

int TextMeasurer::Advance(char32_t c, TextStyle style) const
{
    return Width(QString::fromUcs4(&c, 1), style);
}

FontMeasurer::FontMeasurer(const QFont& font) : advances_(CharAdvances::ForFont(font)) {}

int FontMeasurer::Width(const QString& text, TextStyle style) const
{
    return advances_->Metrics(style).horizontalAdvance(text);
}

int FontMeasurer::Height() const
{
    return advances_->Metrics({}).height();
}

int FontMeasurer::Advance(char32_t c, TextStyle style) const
{
    return advances_->Advance(c, style);
}

QString ElideToWidth(const TextMeasurer& measurer, const QString& text, int width, TextStyle style)
{
    if (measurer.Width(text, style) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    qsizetype length = text.size();
    while (length > 0) {
        --length;
        // The unit at length is the first one cut. If it is a low surrogate, its high half goes
        // too: a letter and a pair go from 3 to 2 to 1.
        if (length > 0 && text.at(length).isLowSurrogate())
            --length;
        const QString head = text.left(length) + ellipsis;
        if (measurer.Width(head, style) <= width)
            return head;
    }
    return ellipsis;
}
