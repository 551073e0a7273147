/*
 * Pins down the byte-level text helpers and the decoding of received text for display. Case
 * folding and comparison touch ASCII letters only, so the results do not depend on a locale or on
 * the encoding of the other bytes. The UTF-8 helpers work on byte counts, and where text is not
 * valid UTF-8 the cut and the display decoding each fall back to treating it as single bytes. The
 * helpers are plain functions without shared state, so the tests need no setup.
 */
#include "platform/DisplayText.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(Text, FoldingIsAsciiOnly)
{
    // '[' directly follows 'Z' in ASCII, so a range check one too wide would change it. The bytes
    // C9 and E9 are an upper and lower case pair in Latin-1 and must stay apart.
    EXPECT_EQ(AsciiLower(std::string("AbZ\xC9\xE9[]")), std::string("abz\xC9\xE9[]"));
    EXPECT_EQ(AsciiUpper(std::string("abz\xE9")), std::string("ABZ\xE9"));
    EXPECT_TRUE(EqualsNoCase("NickServ", "nickserv"));
    EXPECT_FALSE(EqualsNoCase("\xC9", "\xE9"));
    EXPECT_FALSE(EqualsNoCase("ab", "abc"));
    // The result is exactly -1, 0 or 1, and a text that is a prefix of the other comes first.
    EXPECT_EQ(CompareNoCase("abc", "ABD"), -1);
    EXPECT_EQ(CompareNoCase("B", "a"), 1);
    EXPECT_EQ(CompareNoCase("a", "A"), 0);
    EXPECT_EQ(CompareNoCase("a", "ab"), -1);
    // As signed char, E9 would be -23 and sort before 'a' (97); unsigned it is 233.
    EXPECT_EQ(CompareNoCase("\xE9", "a"), 1) << "bytes compare unsigned";
    EXPECT_EQ(FoldedHash("#Chan"), FoldedHash("#cHAN"));
}

TEST(Text, AlphabeticalOrderFoldsThenBreaksTiesByBytes)
{
    std::vector<std::string> names = {"beta", "Alpha", "alpha", "\xE9t\xE9", "ALPHA", "Beta2", "_x"};
    std::sort(names.begin(), names.end(), AlphabeticallyBefore);
    // Folding goes to lower case, which puts '_' (0x5F) before 'a' (0x61); folded to upper case it
    // would follow the letters. The three spellings of alpha are equal when folded, so raw bytes
    // order them, capitals first.
    const std::vector<std::string> sorted = {"_x", "ALPHA", "Alpha", "alpha", "beta", "Beta2", "\xE9t\xE9"};
    EXPECT_EQ(names, sorted);
    // std::sort needs a strict order: an element must not come before itself.
    EXPECT_FALSE(AlphabeticallyBefore("same", "same"));
}

TEST(Text, Utf8Validity)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // Each invalid row breaks one rule. C0 AF spells '/' (2F) in two bytes where one suffices, F4
    // 90 80 80 would be U+110000, one past the last code point, and ED A0 80 is the surrogate
    // U+D800. The NUL row passes its length of 3, since a plain literal would end at "a".
    const Case cases[] = {
        {"ascii", "hello", true},
        {"empty", "", true},
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three", "\xE0\x80\xAF", false},
        {"overlong four", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"lone continuation", "\x80", false},
        {"truncated", "\xE2\x82", false},
        {"latin-1 e acute", "caf\xE9", false},
        {"embedded NUL is fine", std::string("a\0b", 3), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.what;
}

TEST(Text, SafeCutNeverSplitsACharacter)
{
    struct Case {
        const char* what;
        std::string text;
        std::size_t max;
        std::string expected;
    };
    // The limit counts bytes. With "a\xC3\xA9z" and 2, the cut would fall between C3 and A9, so it
    // moves back to 1. Invalid text is cut exactly at the limit, even inside a character that is
    // itself well formed, as in the last row.
    const Case cases[] = {
        {"short text whole", "abc", 10, "abc"},
        {"ascii byte count", "abcdef", 4, "abcd"},
        {"inside two-byte", "a\xC3\xA9z", 2, "a"},
        {"after two-byte", "a\xC3\xA9z", 3, "a\xC3\xA9"},
        {"inside three-byte at 1", "\xE2\x82\xAC!", 1, ""},
        {"inside three-byte at 2", "x\xE2\x82\xAC!", 3, "x"},
        {"inside four-byte", "ab\xF0\x9F\x98\x80", 5, "ab"},
        {"after four-byte", "ab\xF0\x9F\x98\x80", 6, "ab\xF0\x9F\x98\x80"},
        {"invalid text is cut by bytes", "a\xE9\xE9\xE9", 2, "a\xE9"},
        {"invalid cut inside sequence", "\xE2\x82\xAC\xFF", 2, "\xE2\x82"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8SafeCut(c.text, c.max), c.expected) << c.what;
}

TEST(Text, CutAtLineEndAndLabel)
{
    // The first CR, LF or NUL ends the text, whichever it is, and a leading one leaves nothing.
    EXPECT_EQ(CutAtLineEnd("PONG :x\r\nQUIT"), "PONG :x");
    EXPECT_EQ(CutAtLineEnd("a\nb"), "a");
    EXPECT_EQ(CutAtLineEnd(std::string("a\0b", 3)), "a");
    EXPECT_EQ(CutAtLineEnd("plain"), "plain");
    EXPECT_EQ(CutAtLineEnd("\rx"), "");
    // The literal is split before "DNS" because 'D' is a hex digit and would otherwise be read as
    // part of the escape \xAB.
    EXPECT_EQ(Label("DNS"), "\xC2\xAB" "DNS\xC2\xBB");
}

TEST(DisplayText, Utf8ElseWindows1252)
{
    EXPECT_EQ(DecodeForDisplay("caf\xC3\xA9"), QString::fromUtf8("café"));
    EXPECT_EQ(DecodeForDisplay("caf\xE9"), QString::fromUtf8("café"));
    // Not valid UTF-8, so each byte becomes one character. Windows-1252 has 80 as the euro sign
    // and 9F as U+0178, while 81 is unassigned and keeps its own value.
    const QString mixed = DecodeForDisplay("\x80\x81\xE9\x9F");
    // Asserted, because the lines below index four characters.
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_EQ(mixed[0].unicode(), 0x20AC);
    EXPECT_EQ(mixed[1].unicode(), 0x0081);
    EXPECT_EQ(mixed[2].unicode(), 0x00E9);
    EXPECT_EQ(mixed[3].unicode(), 0x0178);
    EXPECT_EQ(DecodeForDisplay("\x8D\x8F\x90\x9D").toStdU16String(), std::u16string(u"\u008D\u008F\u0090\u009D"));
}
