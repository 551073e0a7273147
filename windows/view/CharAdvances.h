// One font in each style: the styled fonts, their metrics, their glyphs
// for drawing, and character advances measured once each (ASCII from a
// table, the rest from a map). One cache per font, shared by its measurers
// and painters.
#pragma once

#include "windows/view/TextMeasurer.h"

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CharAdvances {
public:
    static constexpr int kStyleCount = 8;

    // The cache for the font, made on first use.
    static std::shared_ptr<CharAdvances> ForFont(const QFont& font);

    explicit CharAdvances(const QFont& font);

    int Advance(char32_t c, TextStyle style);
    const QFont& Font(TextStyle style) const;
    const QFontMetrics& Metrics(TextStyle style) const;
    // Made on first use.
    const QRawFont& RawFont(TextStyle style);

private:
    int Measure(char32_t c, int style) const;

    // Indexed by style bits.
    std::vector<QFont> fonts_;
    std::vector<QFontMetrics> metrics_;
    std::array<std::optional<QRawFont>, kStyleCount> rawFonts_;
    std::array<std::array<int, 128>, kStyleCount> ascii_{};
    std::array<std::unordered_map<char32_t, int>, kStyleCount> others_;
};

// Bold, italic and underline as bits 0, 1 and 2.
int StyleIndex(TextStyle style);
TextStyle StyleOfIndex(int index);
