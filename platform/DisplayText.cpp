/*
 * Each text is decoded as a whole: one invalid sequence sends all of it through Windows-1252, even
 * where other parts were valid UTF-8.
 */
#include "platform/DisplayText.h"

#include "platform/Text.h"

namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned bytes keep their C1 code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeCp1252(std::string_view bytes)
{
    // One byte gives exactly one UTF-16 unit, so the size is known beforehand and dst cannot run
    // past the end. 0x80 becomes U+20AC, 0xE9 stays U+00E9.
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* dst = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

}  // namespace

QString DecodeForDisplay(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return DecodeCp1252(bytes);
}

std::string FoldedForDisplay(std::string_view bytes)
{
    return DecodeForDisplay(bytes).toCaseFolded().toStdString();
}
