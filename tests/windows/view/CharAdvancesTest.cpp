/*
 * Checks character widths at two levels. The font measurer must give the same advance as Qt's own
 * metrics for the styled font, also when asked twice, and PieceWidth must add up such advances
 * over the characters a row decodes from its bytes.
 */
#include "tests/windows/WindowsTestSupport.h"
#include "windows/view/CharAdvances.h"
#include "windows/view/RowBytes.h"

#include <gtest/gtest.h>

TEST(CharAdvances, TheFontMeasurerGivesEachCharactersOwnAdvancePerStyle)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 11);
    const FontMeasurer measurer(font);
    const TextStyle styles[] = {{}, {true, false, false}, {false, true, true}};
    for (const TextStyle style : styles) {
        const QFontMetrics metrics(StyledFont(font, style));
        // The last character lies beyond U+FFFF and takes two UTF-16 units, yet it must be
        // measured as one.
        for (const char32_t c : {U'a', U'W', U' ', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
            EXPECT_EQ(measurer.Advance(c, style), metrics.horizontalAdvance(QString::fromUcs4(&c, 1)))
                << static_cast<unsigned>(c) << " bold " << style.bold;
            EXPECT_EQ(measurer.Advance(c, style), measurer.Advance(c, style)) << "the cached value";
        }
    }
    EXPECT_EQ(CharAdvances::ForFont(font), CharAdvances::ForFont(QFont(font))) << "one cache per font";
    EXPECT_NE(CharAdvances::ForFont(font), CharAdvances::ForFont(QFont(QStringLiteral("DejaVu Sans"), 12)));
}

TEST(CharAdvances, APieceIsTheSumOfItsCharactersAsItsRowDecodesThem)
{
    // A plain character is 1 wide and a bold one 2, so a sum counts the decoded characters and
    // bold doubles it.
    const FixedMeasurer units(1, 2, 10);
    struct Case {
        const char* what;
        std::string piece;
        bool utf8;
        int width;
    };
    // Nine bytes of UTF-8 make three characters plus what follows from the row's decoding; the
    // width counts units, not bytes. The cut sequence still counts as one character: "a" and the
    // lone byte give 2.
    const Case cases[] = {
        {"ASCII", "abc", true, 3},
        {"two, three and four bytes a character", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, 4},
        {"Windows-1252: a byte a character", "caf\xE9\x93", false, 5},
        {"a UTF-8 sequence cut short", "a\xC3", true, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PieceWidth(c.piece, c.utf8, {}, units), c.width) << c.what;
        EXPECT_EQ(PieceWidth(c.piece, c.utf8, {true, false, false}, units), 2 * c.width) << c.what;
    }
}
