/*
 * Pins down the wildcard matcher: a pattern is a list of alternatives split at `;`, and in each
 * one `*` stands for any run of characters, even none. One table covers the matching rules, and
 * the tests after it cover null arguments, long texts and patterns with many stars.
 */
#include "irc/MatchStr.h"

#include <gtest/gtest.h>

#include <string>

TEST(MatchStr, Cases)
{
    struct Case {
        std::string text, pattern;
        bool floating, matches;
    };
    // The repeated pieces catch a matcher that settles for the first place a piece fits. In `aaab`
    // against `*aab`, the try at index 0 fails on the third `a`, and the one at index 1 succeeds.
    // An empty alternative matches nothing, not even an empty text, so `;` fails on it while `;*`
    // succeeds. Floating frees the start alone: `abx` still fails against `ab` because the end
    // stays fixed.
    const Case cases[] = {
        // host masks
        {"n!u@h.d1.d2", "*!*@*.d1.d2", false, true},
        {"n!u@h.d1.d3", "*!*@*.d1.d2", false, false},
        {"n!u@mail.company.com", "*!*@*.com", false, true},
        {"n!~u@h.d1.d2", "*!*u@*.d1.d2", false, true},
        // a piece after a star may occur more than once
        {"abab", "*ab", false, true},
        {"xab", "*ab", false, true},
        {"aba", "*ab", false, false},
        {"aaab", "*aab", false, true},
        {"abxabcd", "*ab*cd", false, true},
        {"acb", "a*b*c", false, false},
        {"aXbYc", "a*b*c", false, true},
        // a piece before a star
        {"ab", "ab*", false, true},
        {"abc", "ab*", false, true},
        {"a", "ab*", false, false},
        {"xab", "ab*", false, false},
        // stars alone
        {"", "*", false, true},
        {"anything", "*", false, true},
        {"", "**", false, true},
        {"a", "a**", false, true},
        // no star
        {"abc", "abc", false, true},
        {"abcd", "abc", false, false},
        {"", "abc", false, false},
        {"", "", false, false},
        {"abc", "", false, false},
        // "?" is literal
        {"a?c", "a?c", false, true},
        {"abc", "a?c", false, false},
        // ASCII letters fold, other bytes do not
        {"aBc", "AbC", false, true},
        {"N!U@H.D1.D2", "*!*@*.d1.d2", false, true},
        {"\xE9", "\xC9", false, false},
        {"\xC3\xA9t\xC3\xA9", "*\xC3\x89", false, false},
        // alternatives
        {"word", "word;*.com", false, true},
        {"x.com", "word;*.com", false, true},
        {"x.com.com", "word;*.com", false, true},
        {"x.comx", "word;*.com", false, false},
        {"words", "word;*.com", false, false},
        {"abc", ";abc", false, true},
        {"abc", "abc;", false, true},
        {"b", "a;;b", false, true},
        {"", ";", false, false},
        {"", ";*", false, true},
        // floating: an implied leading star
        {"xxab", "ab", true, true},
        {"abx", "ab", true, false},
        {"abab", "ab", true, true},
        {"xaby", "ab*", true, true},
        {"", "*", true, true},
        {"", "a", true, false},
        {"b", "a;b", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchStr(c.text, c.pattern, c.floating), c.matches)
            << '"' << c.text << "\" against \"" << c.pattern << '"' << (c.floating ? " floating" : "");
}

TEST(MatchStr, AbsentTextOrPatternNeverMatches)
{
    // Null differs from empty here: the table lets an empty text match `*`, while a null text does
    // not.
    EXPECT_FALSE(MatchStr(nullptr, "*"));
    EXPECT_FALSE(MatchStr("abc", nullptr));
    EXPECT_TRUE(MatchStr("abc", "a*"));
}

TEST(MatchStr, LongTextsHaveNoLengthLimit)
{
    const std::string pieces = std::string(1500, 'q');
    EXPECT_TRUE(MatchStr("p" + pieces + "r", "*" + pieces + "*"));
    EXPECT_TRUE(MatchStr(pieces + "z", pieces + "*"));
    // Cutting the text at some fixed size would lose the `needle` at its end.
    EXPECT_TRUE(MatchStr(std::string(3000, 'x') + "needle", "*needle"));
    EXPECT_FALSE(MatchStr(std::string(3000, 'x') + "needl", "*needle"));
}

TEST(MatchStr, ManyStarsFinishOnLongText)
{
    const std::string as(5000, 'a');
    // Trying every placement of the five `a` pieces among 5000 letters would mean about 5000 to
    // the fifth power steps, so a matcher that backtracks over all stars would never finish here.
    EXPECT_FALSE(MatchStr(as, "*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchStr(as + "b", "*a*a*a*a*a*b"));
}
