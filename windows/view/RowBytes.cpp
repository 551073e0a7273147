/*
 * Turns the bytes of a row into characters and widths, either as UTF-8 or one byte at a time. The
 * caller passes the row's encoding each time, so drawing and hit testing step over the same
 * characters.
 */
#include "windows/view/RowBytes.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"

#include <array>

namespace {

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One byte of Windows-1252 text, as the display decoding gives it.
QChar SingleByteChar(unsigned char byte)
{
    // Filled on first use by decoding each of the 256 byte values once.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> chars;
        for (std::size_t b = 0; b < chars.size(); ++b) {
            const char c = static_cast<char>(b);
            chars[b] = DecodeForDisplay(std::string_view(&c, 1)).at(0);
        }
        return chars;
    }();
    return table[byte];
}

char32_t DecodeUtf8At(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A stray continuation byte or a sequence cut off by the end gives U+FFFD and moves on by one
    // byte, so a loop over the text always advances.
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits. For E2 82 AC the length is 3 and the mask 0x0F, so c
    // goes 0x2, 0x82, 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (!IsContinuation(text[i + static_cast<std::size_t>(k)])) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return c;
}

}  // namespace

bool RowIsUtf8(std::string_view rowText)
{
    return IsValidUtf8(rowText);
}

QString DecodeRowPiece(std::string_view piece, bool utf8)
{
    if (utf8)
        return QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(piece.size()));
    for (char c : piece)
        out.append(SingleByteChar(static_cast<unsigned char>(c)));
    return out;
}

// In single-byte text each position starts a character, and so does the end of the text in either
// encoding.
bool IsCharStart(std::string_view text, std::size_t i, bool utf8)
{
    return !utf8 || i >= text.size() || !IsContinuation(text[i]);
}

std::size_t NextCharStart(std::string_view text, std::size_t i, bool utf8)
{
    ++i;
    while (i < text.size() && !IsCharStart(text, i, utf8))
        ++i;
    return i;
}

// i must lie inside the text; it is moved past the character read.
char32_t CharAt(std::string_view text, std::size_t& i, bool utf8)
{
    if (!utf8)
        return SingleByteChar(static_cast<unsigned char>(text[i++])).unicode();
    if (static_cast<unsigned char>(text[i]) < 0x80)
        return static_cast<unsigned char>(text[i++]);
    return DecodeUtf8At(text, i);
}

// Adds up the same advances GetColumnAt uses, so a click is measured like the drawn text.
int PieceWidth(std::string_view piece, bool utf8, TextStyle style, const TextMeasurer& measurer)
{
    int width = 0;
    for (std::size_t i = 0; i < piece.size();)
        width += measurer.Advance(CharAt(piece, i, utf8), style);
    return width;
}
