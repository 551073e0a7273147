/*
 * Text helpers for comparing, hashing, trimming and cutting byte strings. Comparison and hash fold
 * each byte through the same AsciiLower, so texts that are equal without regard to case also hash
 * alike. The UTF-8 functions all rest on one check of a single sequence.
 */
#include "platform/Text.h"

#include <algorithm>

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When one text is the start of the other, the shorter comes first: "Ab" before "abc".
    return a.size() < b.size() ? -1 : 1;
}

bool AlphabeticallyBefore(std::string_view a, std::string_view b)
{
    if (const int folded = CompareNoCase(a, b); folded != 0)
        return folded < 0;
    // Breaks ties by bytes, so "A" comes before "a" and only identical texts are left unordered.
    return a < b;
}

std::size_t FoldedHash(std::string_view text)
{
    // FNV-1a over folded bytes.
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) {
        // Without the cast, a negative char would flip the upper bits of the hash as well.
        h ^= static_cast<unsigned char>(AsciiLower(c));
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

std::string_view TrimBlanks(std::string_view text)
{
    // Control characters count as blanks too. The cast keeps bytes of UTF-8 characters, negative
    // where char is signed, from being trimmed.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when none is.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80)
        return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0;  // no overlong forms
        else if (b0 == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;  // nothing past U+10FFFF
    } else {
        // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a character.
        return 0;
    }
    if (i + len > text.size())
        return 0;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 < lo || b1 > hi)
        return 0;
    // Only the second byte has a narrowed range; the rest may be any continuation byte.
    for (std::size_t k = 2; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if (b < 0x80 || b > 0xBF)
            return 0;
    }
    return len;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = Utf8SequenceLength(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t Utf8SafeCutLength(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // Invalid text has no dependable character borders, so it is cut at the limit itself.
    if (!IsValidUtf8(text))
        return maxBytes;
    // text[cut] is the first byte left out, and it exists because the text is longer than
    // maxBytes. For "aé" (61 C3 A9) and a limit of 2 that byte is A9, so the cut moves back to 1.
    std::size_t cut = maxBytes;
    // Step back over continuation bytes to the first byte of the character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

std::string Utf8SafeCut(std::string_view text, std::size_t maxBytes)
{
    return std::string(text.substr(0, Utf8SafeCutLength(text, maxBytes)));
}

std::string CutAtLineEnd(std::string_view text)
{
    // The explicit length 3 makes the NUL part of the set. Without a match, end is npos and the
    // whole text is kept.
    const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
    return std::string(text.substr(0, end));
}

std::string Label(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + kLabelOpen.size() + kLabelClose.size());
    out += kLabelOpen;
    out += name;
    out += kLabelClose;
    return out;
}
