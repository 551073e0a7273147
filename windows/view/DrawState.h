// The state in which formatted IRC text is drawn, and how each formatting
// code changes it. Colours are 0x00BBGGRR.
#pragma once

#include "windows/view/TextMeasurer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// What a row starts from: its kind's colour and style, and the colour of
// reversed text that has no background of its own.
struct DrawBase {
    std::uint32_t colour = 0;
    bool bold = false;
    bool italic = false;
    std::uint32_t reverseColour = 0xFFFFFF;
};

struct DrawState {
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    bool hasBackground = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;

    TextStyle Style() const { return {bold, italic, underline}; }
    bool operator==(const DrawState&) const = default;
};

DrawState ResetState(const DrawBase& base);

// i is the position of a non-text byte; applies it and gives the position
// after it and its parameters.
std::size_t ApplyCode(DrawState& state, const DrawBase& base, std::string_view text, std::size_t i);

// Applies every code of one wrapped line, the line taken as the whole text.
void ApplyLineCodes(DrawState& state, const DrawBase& base, std::string_view line);
