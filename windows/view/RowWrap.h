// Breaking a row's text into the lines it is drawn on.
#pragma once

#include "windows/view/DrawState.h"
#include "windows/view/TextMeasurer.h"

#include <cstddef>
#include <string_view>
#include <vector>

// Bytes start to start + length of the row's raw text, codes included.
struct LineSpan {
    std::size_t start = 0;
    std::size_t length = 0;

    bool operator==(const LineSpan&) const = default;
};

// Wraps the raw text (codes included) to width. Runs are measured in the
// state their codes give, as sums of character advances; a line is cut at its last fitting blank, else
// after the first character that does not fit, so a line may reach one
// character past the width and always holds at least one byte. The
// accumulated width carries over from line to line. Empty text gives no
// lines.
std::vector<LineSpan> WrapRowText(std::string_view text, bool utf8, int width, const TextMeasurer& measurer, const DrawBase& base);
