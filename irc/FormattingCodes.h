// In-band formatting codes of IRC text and the functions that remove them.
// Qt-free: the fuzz targets compile this file directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char kCodeBold = 0x02;
inline constexpr char kCodeColour = 0x03;
inline constexpr char kCodeDirectColour = 0x04;
inline constexpr char kCodeBell = 0x07;
inline constexpr char kCodeItalic = 0x09;
// The italic code other clients send; shown, stripped and logged as 0x09.
inline constexpr char kCodeItalicOther = 0x1D;
inline constexpr char kCodePlain = 0x0F;
inline constexpr char kCodeReverse = 0x16;
inline constexpr char kCodeEscape = 0x1B;
inline constexpr char kCodeUnderline = 0x1F;

// A text byte is at least 0x20 (unsigned) and not a formatting code; bytes
// 0x80 to 0xFF are text.
constexpr bool IsTextByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x20;
}

// i is the position of a non-text byte; gives the position just after it and
// its parameters, never past the end of the text.
// 0x03: one or two digits, and then a comma with one or two digits, the comma
// group only after a digit and only when a digit follows the comma.
// 0x04: always the byte and the six after it.
std::size_t SkipColour(std::string_view text, std::size_t i);

// Removes every non-text byte, and 0x03 and 0x04 with their parameters.
std::string StripFormatting(std::string_view text);

// Removes only 0x03 and 0x04 with their parameters.
std::string StripColours(std::string_view text);
