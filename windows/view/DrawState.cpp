/*
 * Turns IRC formatting codes into changes of a DrawState that begins as ResetState gives it.
 * ApplyCode handles one code byte and returns the position after its parameters, from which the
 * caller must go on, as ApplyLineCodes does. A palette code without a number, or a direct colour
 * code at the end of the text, brings back the colour of the DrawBase and drops the background.
 */
#include "windows/view/DrawState.h"

#include "irc/FormattingCodes.h"
#include "platform/Text.h"
#include "settings/ColorSet.h"

#include <algorithm>

namespace {

bool IsDigitAt(std::string_view text, std::size_t i)
{
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// One or two decimal digits from i; moves i past them.
int ReadNumber(std::string_view text, std::size_t& i)
{
    // The first digit is taken unchecked, so callers test IsDigitAt first. A third digit stays as
    // text: "123" gives 12 and leaves "3".
    int value = text[i++] - '0';
    if (IsDigitAt(text, i))
        value = value * 10 + (text[i++] - '0');
    return value;
}

void RestoreKindColour(DrawState& state, const DrawBase& base)
{
    state.foreground = base.colour;
    state.hasBackground = false;
}

std::size_t ApplyPaletteColour(DrawState& state, const DrawBase& base, std::string_view text, std::size_t i)
{
    if (!IsDigitAt(text, i)) {
        RestoreKindColour(state, base);
        return i;
    }
    const int foreground = ReadNumber(text, i);
    // A number from 16 to 99 is consumed but changes nothing; the bound keeps the palette index
    // below 16.
    if (foreground < 16)
        state.foreground = kIrcPalette[static_cast<std::size_t>(foreground)];
    // A comma counts only with a digit behind it: "4,12" sets both colours, "4, hi" leaves the
    // comma as text.
    if (i < text.size() && text[i] == ',' && IsDigitAt(text, i + 1)) {
        ++i;
        const int background = ReadNumber(text, i);
        if (background < 16) {
            state.background = kIrcPalette[static_cast<std::size_t>(background)];
            state.hasBackground = true;
        }
    }
    return i;
}

// Up to six hexadecimal digits are read; the walk always moves six bytes on.
std::size_t ApplyDirectColour(DrawState& state, const DrawBase& base, std::string_view text, std::size_t i)
{
    if (i >= text.size()) {
        RestoreKindColour(state, base);
        return i;
    }
    // Near the end the walk is shorter than six bytes. With "12G456" the value stays 0x12, yet all
    // six bytes are passed.
    const std::size_t end = std::min(i + 6, text.size());
    std::uint32_t value = 0;
    bool anyDigit = false;
    for (std::size_t j = i; j < end; ++j) {
        const int digit = HexDigitValue(text[j]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<std::uint32_t>(digit);
        anyDigit = true;
    }
    if (anyDigit)
        state.foreground = value;
    return end;
}

void ToggleReverse(DrawState& state, const DrawBase& base)
{
    state.reverse = !state.reverse;
    const std::uint32_t formerForeground = state.foreground;
    if (state.reverse) {
        // With foreground 0, no background and reverseColour 0xFFFFFF, turning on gives 0xFFFFFF
        // on 0; turning off swaps to 0 on 0xFFFFFF, with hasBackground still set.
        state.foreground = state.hasBackground ? state.background : base.reverseColour;
        state.background = formerForeground;
        state.hasBackground = true;
        return;
    }
    state.foreground = state.background;
    if (state.hasBackground)
        state.background = formerForeground;
}

}  // namespace

DrawState ResetState(const DrawBase& base)
{
    DrawState state;
    state.foreground = base.colour;
    state.bold = base.bold;
    state.italic = base.italic;
    return state;
}

std::size_t ApplyCode(DrawState& state, const DrawBase& base, std::string_view text, std::size_t i)
{
    // Stepping past the byte first skips an unknown one too, so the loop in ApplyLineCodes moves
    // on at each turn.
    const char code = text[i++];
    switch (code) {
    case kCodeBold: state.bold = !state.bold; break;
    case kCodeItalic:
    case kCodeItalicOther: state.italic = !state.italic; break;
    case kCodeUnderline: state.underline = !state.underline; break;
    case kCodePlain: state = ResetState(base); break;
    case kCodeReverse: ToggleReverse(state, base); break;
    case kCodeColour: return ApplyPaletteColour(state, base, text, i);
    case kCodeDirectColour: return ApplyDirectColour(state, base, text, i);
    default: break;
    }
    return i;
}

void ApplyLineCodes(DrawState& state, const DrawBase& base, std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsTextByte(line[i]))
            ++i;
        else
            i = ApplyCode(state, base, line, i);
    }
}
