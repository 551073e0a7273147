/*
 * Decodes pieces of a row and finds character boundaries in it. Whether the row is UTF-8 is
 * decided once for its whole text and passed to the other functions, because a piece alone could
 * be judged differently.
 */
#include "windows/RowBytes.h"

#include "platform/DisplayText.h"
#include "platform/Text.h"

#include <array>

namespace {

bool IsContinuation(char c)
{
    // Continuation bytes have the form 10xxxxxx: 0xA9 is one, the lead byte 0xC3 is not.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One byte of Windows-1252 text, as the display decoding gives it.
QChar SingleByteChar(unsigned char byte)
{
    // Built on the first call, then only looked up.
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
    // Byte by byte, so C3 A9 in a row that is not UTF-8 stays two characters.
    for (char c : piece)
        out.append(SingleByteChar(static_cast<unsigned char>(c)));
    return out;
}

bool IsCharStart(std::string_view text, std::size_t i, bool utf8)
{
    // The end of the text counts as a start, which stops the searches there.
    return !utf8 || i >= text.size() || !IsContinuation(text[i]);
}

std::size_t NextCharStart(std::string_view text, std::size_t i, bool utf8)
{
    // Steps at least one byte, so from the end of the text it gives size + 1; callers must clamp.
    ++i;
    while (i < text.size() && !IsCharStart(text, i, utf8))
        ++i;
    return i;
}

std::size_t LastCharStart(std::string_view text, std::size_t end, bool utf8)
{
    // For the bytes 61 C3 A9 and end 3 it steps back from 2 to 1; an end of 0 gives 0.
    std::size_t i = end == 0 ? 0 : end - 1;
    while (i > 0 && !IsCharStart(text, i, utf8))
        --i;
    return i;
}
