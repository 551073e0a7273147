/*
 * Measures single characters in a font's bold, italic and underline combinations and remembers the
 * widths. ForFont shares one instance per font key; fonts and metrics are built at construction,
 * widths and raw fonts at first request. StyleIndex picks the slot in each per-style container.
 * Nothing here locks, so calls belong on one thread.
 */
#include "windows/view/CharAdvances.h"

#include <QHash>

#include <algorithm>

namespace {

// Fonts seen by the program are few; past this the cache starts over.
constexpr qsizetype kMaxFonts = 32;

}  // namespace

int StyleIndex(TextStyle style)
{
    // Bold with underline gives 1 + 4 = 5, which StyleOfIndex turns back.
    return (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0);
}

TextStyle StyleOfIndex(int index)
{
    return {(index & 1) != 0, (index & 2) != 0, (index & 4) != 0};
}

std::shared_ptr<CharAdvances> CharAdvances::ForFont(const QFont& font)
{
    static QHash<QString, std::shared_ptr<CharAdvances>> cache;
    const QString key = font.key();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return found.value();
    // Instances already handed out live on through their shared pointers.
    if (cache.size() >= kMaxFonts)
        cache.clear();
    auto made = std::make_shared<CharAdvances>(font);
    cache.insert(key, made);
    return made;
}

CharAdvances::CharAdvances(const QFont& font)
{
    fonts_.reserve(kStyleCount);
    metrics_.reserve(kStyleCount);
    for (int i = 0; i < kStyleCount; ++i) {
        fonts_.push_back(StyledFont(font, StyleOfIndex(i)));
        metrics_.emplace_back(fonts_.back());
    }
    // -1 marks a width not yet measured; 0 is a real width, and Measure never returns less.
    for (auto& table : ascii_)
        table.fill(-1);
}

int CharAdvances::Measure(char32_t c, int style) const
{
    const QString text = QString::fromUcs4(&c, 1);
    return std::max(metrics_[static_cast<std::size_t>(style)].horizontalAdvance(text), 0);
}

int CharAdvances::Advance(char32_t c, TextStyle textStyle)
{
    const int style = StyleIndex(textStyle);
    if (c < 128) {
        int& cached = ascii_[static_cast<std::size_t>(style)][c];
        if (cached < 0)
            cached = Measure(c, style);
        return cached;
    }
    auto& map = others_[static_cast<std::size_t>(style)];
    if (const auto found = map.find(c); found != map.end())
        return found->second;
    const int width = Measure(c, style);
    map.emplace(c, width);
    return width;
}

const QFont& CharAdvances::Font(TextStyle style) const
{
    return fonts_[static_cast<std::size_t>(StyleIndex(style))];
}

const QFontMetrics& CharAdvances::Metrics(TextStyle style) const
{
    return metrics_[static_cast<std::size_t>(StyleIndex(style))];
}

const QRawFont& CharAdvances::RawFont(TextStyle style)
{
    // Filled on first use, hence no const here.
    std::optional<QRawFont>& raw = rawFonts_[static_cast<std::size_t>(StyleIndex(style))];
    if (!raw)
        raw = QRawFont::fromFont(Font(style));
    return *raw;
}
