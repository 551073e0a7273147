/*
 * Both strip functions walk the text in the same way: find the next byte to remove, copy the run
 * before it in one piece, and let SkipColour say where copying resumes. They differ only in which
 * bytes stop the run. SkipColour moves at least one byte forward, which is what ends their loops.
 */
#include "irc/FormattingCodes.h"

#include <algorithm>

namespace {

// The bounds test comes first, so callers may pass a position at or past the end.
bool IsDigitAt(std::string_view text, std::size_t i)
{
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// Steps over one digit and a second one when present.
std::size_t SkipNumber(std::string_view text, std::size_t i)
{
    ++i;
    return IsDigitAt(text, i) ? i + 1 : i;
}

}  // namespace

std::size_t SkipColour(std::string_view text, std::size_t i)
{
    const char c = text[i];
    ++i;
    // i is already past the code byte, so a text cut short inside the six parameter bytes ends at
    // its size.
    if (c == kCodeDirectColour)
        return std::min(i + 6, text.size());
    if (c != kCodeColour || !IsDigitAt(text, i))
        return i;
    i = SkipNumber(text, i);
    // "\x03" followed by "12,5x" leaves "x", "123" leaves "3", and "4,x" leaves ",x", since a
    // comma without a digit after it is ordinary text.
    if (i < text.size() && text[i] == ',' && IsDigitAt(text, i + 1))
        i = SkipNumber(text, i + 1);
    return i;
}

std::string StripFormatting(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Runs of text bytes go over whole.
    for (std::size_t i = 0; i < text.size();) {
        const auto code = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), IsTextByte);
        const auto end = static_cast<std::size_t>(code - text.begin());
        out.append(text.substr(i, end - i));
        i = end < text.size() ? SkipColour(text, end) : end;
    }
    return out;
}

std::string StripColours(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\x03\x04", i), text.size());
        out.append(text.substr(i, end - i));
        i = end < text.size() ? SkipColour(text, end) : end;
    }
    return out;
}
