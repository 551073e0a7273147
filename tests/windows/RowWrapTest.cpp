/*
 * Checks where WrapRowText cuts a row into lines and which bytes each line keeps. Wrap decides the
 * row's encoding, passes the row through the wrapper with a fixed measurer, and turns the returned
 * spans back into substrings, so the tests compare plain strings. Because control codes stay in
 * those substrings, a cut on the wrong side of a code shows up as a difference.
 */
#include "tests/windows/WindowsTestSupport.h"
#include "windows/RowBytes.h"
#include "windows/RowWrap.h"

#include <gtest/gtest.h>

namespace {

// One unit a character, two when bold.
const FixedMeasurer kUnits(1, 2, 10);
const DrawBase kPlainBlack{};

std::vector<std::string> Wrap(const std::string& text, int width)
{
    std::vector<std::string> lines;
    // Start and length are byte offsets into the original row, so substr needs no conversion, and
    // a two-byte character counts as two in them.
    for (const LineSpan& span : WrapRowText(text, RowIsUtf8(text), width, kUnits, kPlainBlack))
        lines.push_back(text.substr(span.start, span.length));
    return lines;
}

}  // namespace

TEST(RowWrap, LineBreaks)
{
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // A line takes the text that fits plus one character more unless it is cut at a blank. With
    // "\x02" and width 10, five bold letters of 2 units fill the line and a sixth joins them,
    // which leaves "gh".
    const Case cases[] = {
        {"empty text has no lines", "", 10, {}},
        {"fits", "short", 10, {"short"}},
        {"exactly the width is one line", "abcdefghij", 10, {"abcdefghij"}},
        {"a word wider than the area: what fits plus one more byte", "abcdefghijklmnopqrstuvwxyz", 10,
         {"abcdefghijk", "lmnopqrstuv", "wxyz"}},
        {"cut at the last fitting blank, which stays on the line", "hello world again", 10, {"hello ", "world ", "again"}},
        {"a leading blank can be the cut", " abcdefghijkl", 10, {" ", "abcdefghijk", "l"}},
        {"bold is measured wider", "\x02" "abcdefgh", 10, {"\x02" "abcdef", "gh"}},
        {"the collected text is measured in the last run's style",
         "abcdefgh\x02ijkl", 10, {"abcdefgh\x02ij", "kl"}},
        {"a code among the removed bytes moves the cut by its length",
         "abc \x02" "defghijk", 10, {"abc \x02", "defghijk"}},
        {"a UTF-8 row keeps the character that does not fit whole",
         "abcdefghij\xC3\xA9z", 10, {"abcdefghij\xC3\xA9", "z"}},
        {"a UTF-8 row cut character by character",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"a Windows-1252 row is cut byte by byte", "abcdefghij\xE9z", 10, {"abcdefghij\xE9", "z"}},
        {"a width of zero or less still moves one character a line", "abc", 0, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.what;
}

TEST(RowWrap, LongRunsWithoutCodesDoNotOverrun)
{
    // Each full line takes 100 fitting bytes and one more. 3000 bytes therefore give 29 lines of
    // 101, or 2929 bytes, and a last line of 71.
    const std::string text(3000, 'x');
    const std::vector<std::string> lines = Wrap(text, 100);
    ASSERT_EQ(lines.size(), 30u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 101u) << i;
    EXPECT_EQ(lines.back().size(), 3000u - 29u * 101u);
}

// A code that the cut moves onto the next line is applied once, so the next
// line is measured in the state it is drawn in: "c" stays bold.
TEST(RowWrap, ACodeCarriedToTheNextLineIsAppliedOnce)
{
    EXPECT_EQ(Wrap("aaaa bbbb\x02" "cccccccccc", 10),
              (std::vector<std::string>{"aaaa b", "bbb\x02" "ccccccccc", "c"}));
}
