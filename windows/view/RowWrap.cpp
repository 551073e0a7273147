#include "windows/view/RowWrap.h"

#include "irc/FormattingCodes.h"
#include "windows/view/RowBytes.h"

#include <algorithm>
#include <string>

namespace {

// The bytes to take off the end of the collected text until its width plus
// x fits: cuts at its last blank while one fits, else before the last
// character that fits, but never past its first blank. Widths are sums of
// advances, so a longer prefix is never narrower and one walk finds both.
std::size_t BytesToRemove(std::string_view text, bool utf8, int x, int width, int fullWidth, TextStyle style,
                          const TextMeasurer& measurer)
{
    if (fullWidth + x <= width)
        return 0;
    const std::size_t firstBlank = text.find(' ');
    const std::size_t limit = firstBlank == std::string_view::npos ? text.size() : firstBlank;
    std::size_t lastBlank = std::string_view::npos;
    std::size_t lastStart = std::string_view::npos;
    int prefix = 0;
    for (std::size_t i = 0; i < text.size() && prefix + x <= width;) {
        if (text[i] == ' ')
            lastBlank = i;
        if (i < limit)
            lastStart = i;
        prefix += measurer.Advance(CharAt(text, i, utf8), style);
    }
    if (lastBlank != std::string_view::npos)
        return text.size() - lastBlank;
    return text.size() - (lastStart != std::string_view::npos ? lastStart : 0);
}

// Text without codes is one run in one style: each line is measured once,
// up to the character that no longer fits, and cut as the general case cuts.
std::vector<LineSpan> WrapPlainText(std::string_view text, bool utf8, int width, TextStyle style,
                                    const TextMeasurer& measurer)
{
    std::vector<LineSpan> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        int x = 0;
        std::size_t lastBlank = std::string_view::npos;
        std::size_t lastStart = start;
        for (std::size_t i = start; i < text.size() && x <= width;) {
            if (text[i] == ' ')
                lastBlank = i;
            lastStart = i;
            x += measurer.Advance(CharAt(text, i, utf8), style);
        }
        if (x <= width) {
            lines.push_back({start, text.size() - start});
            break;
        }
        const std::size_t cut = lastBlank != std::string_view::npos ? lastBlank : lastStart;
        const std::size_t next = std::min(NextCharStart(text, cut, utf8), text.size());
        lines.push_back({start, next - start});
        start = next;
    }
    return lines;
}

}  // namespace

std::vector<LineSpan> WrapRowText(std::string_view text, bool utf8, int width, const TextMeasurer& measurer, const DrawBase& base)
{
    if (std::all_of(text.begin(), text.end(), IsTextByte))
        return WrapPlainText(text, utf8, width, ResetState(base).Style(), measurer);
    std::vector<LineSpan> lines;
    DrawState lineState = ResetState(base);
    int x = 0;
    std::size_t start = 0;
    std::string collected;
    while (start < text.size()) {
        DrawState state = lineState;
        std::size_t pos = start;
        collected.clear();
        do {
            while (pos < text.size() && !IsTextByte(text[pos]))
                pos = ApplyCode(state, base, text, pos);
            const std::size_t runStart = pos;
            while (pos < text.size() && IsTextByte(text[pos]))
                ++pos;
            if (pos > runStart) {
                const std::string_view run = text.substr(runStart, pos - runStart);
                collected += run;
                x += PieceWidth(run, utf8, state.Style(), measurer);
            }
        } while (pos < text.size() && x <= width);
        if (x < width)
            break;

        const int collectedWidth = PieceWidth(collected, utf8, state.Style(), measurer);
        x -= collectedWidth;
        const std::size_t removed = BytesToRemove(collected, utf8, x, width, collectedWidth, state.Style(), measurer);
        // The line keeps the first removed character whole.
        const std::size_t next = std::min(NextCharStart(text, pos - removed, utf8), text.size());
        lines.push_back({start, next - start});
        // The next line starts in the state this line leaves.
        ApplyLineCodes(lineState, base, text.substr(start, next - start));
        start = next;
    }
    if (start < text.size())
        lines.push_back({start, text.size() - start});
    return lines;
}
