#include "windows/RowWrap.h"

#include "irc/FormattingCodes.h"
#include "windows/RowBytes.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

// The largest index whose candidate fits, or -1. Candidates are sorted and
// fit up to some point: a longer prefix of text is never narrower.
int LastFitting(const std::vector<std::size_t>& candidates, const std::function<bool(std::size_t)>& fits)
{
    std::size_t low = 0;
    std::size_t high = candidates.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (fits(candidates[middle]))
            low = middle + 1;
        else
            high = middle;
    }
    return static_cast<int>(low) - 1;
}

// The bytes to take off the end of the collected text until its width plus
// x fits: cuts at its last blank while it has one, then whole characters.
// Gives what cutting one piece at a time would, found by bisection.
std::size_t BytesToRemove(const std::string& collected, bool utf8, int x, int width, TextStyle style, const TextMeasurer& measurer)
{
    const std::string_view text(collected);
    const auto fits = [&](std::size_t length) {
        return measurer.Width(DecodeRowPiece(text.substr(0, length), utf8), style) + x <= width;
    };
    if (fits(text.size()))
        return 0;

    std::vector<std::size_t> blanks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            blanks.push_back(i);
    }
    std::size_t limit = text.size();
    if (!blanks.empty()) {
        const int blank = LastFitting(blanks, fits);
        if (blank >= 0)
            return text.size() - blanks[static_cast<std::size_t>(blank)];
        limit = blanks.front();
    }

    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < limit; ++i) {
        if (IsCharStart(text, i, utf8))
            starts.push_back(i);
    }
    const int kept = LastFitting(starts, fits);
    return text.size() - (kept >= 0 ? starts[static_cast<std::size_t>(kept)] : 0);
}

}  // namespace

std::vector<LineSpan> WrapRowText(std::string_view text, bool utf8, int width, const TextMeasurer& measurer, const DrawBase& base)
{
    std::vector<LineSpan> lines;
    DrawState lineState = ResetState(base);
    int x = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        DrawState state = lineState;
        std::size_t pos = start;
        std::string collected;
        do {
            while (pos < text.size() && !IsTextByte(text[pos]))
                pos = ApplyCode(state, base, text, pos);
            const std::size_t runStart = pos;
            while (pos < text.size() && IsTextByte(text[pos]))
                ++pos;
            if (pos > runStart) {
                const std::string_view run = text.substr(runStart, pos - runStart);
                collected += run;
                x += measurer.Width(DecodeRowPiece(run, utf8), state.Style());
            }
        } while (pos < text.size() && x <= width);
        if (x < width)
            break;

        x -= measurer.Width(DecodeRowPiece(collected, utf8), state.Style());
        const std::size_t removed = BytesToRemove(collected, utf8, x, width, state.Style(), measurer);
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
