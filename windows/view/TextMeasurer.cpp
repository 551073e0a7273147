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
