// Byte-level text helpers shared by every subsystem. No Qt here: the fuzz
// targets compile this file directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ASCII-only case folding: bytes of 0x80 and up never change.
constexpr char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0 or >0 like strcmp, over ASCII-folded unsigned bytes.
int CompareNoCase(std::string_view a, std::string_view b);
// A hash that agrees with EqualsNoCase.
std::size_t FoldedHash(std::string_view text);

// The alphabetical order of the lists the user sees sorted: ASCII-folded
// bytes, ties broken by the raw bytes.
bool AlphabeticallyBefore(std::string_view a, std::string_view b);

struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return FoldedHash(s); }
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

// The text without the bytes <= 0x20 (read unsigned) at either end.
std::string_view TrimBlanks(std::string_view text);

// The value of a hexadecimal digit, or -1.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Length of the longest prefix of at most maxBytes that does not end inside
// a UTF-8 sequence when the text is valid UTF-8; a plain byte count otherwise.
std::size_t Utf8SafeCutLength(std::string_view text, std::size_t maxBytes);
std::string Utf8SafeCut(std::string_view text, std::size_t maxBytes);

// The text before the first CR, LF or NUL: every outgoing protocol line and
// every outside text formatted into one passes through here.
std::string CutAtLineEnd(std::string_view text);

// Velko's own label marks, as UTF-8.
inline constexpr std::string_view kLabelOpen = "\xC2\xAB";   // «
inline constexpr std::string_view kLabelClose = "\xC2\xBB";  // »
// Label("DNS") gives "«DNS»".
std::string Label(std::string_view name);
