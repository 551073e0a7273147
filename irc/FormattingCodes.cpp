#include "irc/FormattingCodes.h"

#include <algorithm>

namespace {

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

bool IsColourCode(char c)
{
    return c == kCodeColour || c == kCodeDirectColour;
}

}  // namespace

std::size_t SkipColour(std::string_view text, std::size_t i)
{
    const char c = text[i];
    ++i;
    if (c == kCodeDirectColour)
        return std::min(i + 6, text.size());
    if (c != kCodeColour || !IsDigitAt(text, i))
        return i;
    i = SkipNumber(text, i);
    if (i < text.size() && text[i] == ',' && IsDigitAt(text, i + 1))
        i = SkipNumber(text, i + 1);
    return i;
}

std::string StripFormatting(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsTextByte(text[i]))
            out += text[i++];
        else
            i = SkipColour(text, i);
    }
    return out;
}

std::string StripColours(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsColourCode(text[i]))
            i = SkipColour(text, i);
        else
            out += text[i++];
    }
    return out;
}
