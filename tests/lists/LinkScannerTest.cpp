/*
 * Checks which links are found in a text, and that the faster ways of searching give the same
 * answer as the plain one. Three things are varied against each other: the exact pattern and the
 * two-step search, the JIT on and off, and the scanner's test for texts that need no search.
 * Besides fixed examples, the tests feed in lines put together at random from tokens that occur in
 * or around links.
 */
#include "lists/LinkScanner.h"
#include "tests/support/RandomTokenLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Links(const LinkScanner& scanner, std::string_view text, LinkPatternForm form)
{
    // Copies each link into a string, since the callback receives only a view.
    std::vector<std::string> found;
    scanner.ForEachLink(text, [&](std::string_view link) { found.emplace_back(link); }, form);
    return found;
}

TEST(LinkScanner, FindsTheCatchersLinks)
{
    const struct {
        const char* text;
        std::vector<std::string> links;
    } cases[] = {
        {"see www.example.org now", {"www.example.org"}},
        {"-http://a.example x http://b.example", {"http://a.example", "http://b.example"}},
        {"(mail bob@host.example) and ftp.x.org/pub/", {"bob@host.example", "ftp.x.org/pub/"}},
        {"\x02www.bold.example\x02 done", {"www.bold.example"}},
        {"no link here, #channel neither", {}},
        {"www.example.org! trailing", {}},
    };
    // Every text runs through all four combinations of JIT setting and pattern form, with one
    // expected result for them all.
    for (const LinkScanner::Jit jit : {LinkScanner::Jit::Use, LinkScanner::Jit::Off}) {
        const LinkScanner scanner(jit);
        for (const auto& c : cases)
            for (const LinkPatternForm form : {LinkPatternForm::Exact, LinkPatternForm::TwoStep})
                EXPECT_EQ(Links(scanner, c.text, form), c.links) << c.text;
    }
}

// The two-step search finds what the exact pattern finds, link for link.
TEST(LinkScanner, TwoStepSearchAgreesWithTheExactPattern)
{
    // The repeated space makes word boundaries more frequent in the random lines.
    static const char* const tokens[] = {
        "www.", "ftp.", "http://", "HTTP://", "telnet:", "mailto:", "news:", "#", "@", ".", "-", "_", "|", ":",
        "/", "(", ")", "<", ">", "[", "]", "\"", "?", ",", "!", " ", " ", " ", "a", "Bc", "org", "example",
        "x1", "42", ":80", "\t", "\xC3\xA9", "\x02", "\x03" "4",
    };
    const LinkScanner scanner;
    int compared = 0;
    for (const std::string& text : RandomTokenLines(tokens, 20261216, 4000)) {
        const LinkSearchResult exact = scanner.Find(text, LinkPatternForm::Exact);
        const LinkSearchResult twoStep = scanner.Find(text, LinkPatternForm::TwoStep);
        // A search cut short by an error may have an incomplete list, so comparing it would prove
        // nothing.
        if (exact.stoppedByError || twoStep.stoppedByError)
            continue;
        ++compared;
        EXPECT_EQ(exact.links, twoStep.links) << testing::PrintToString(text);
    }
    // Keeps the test from passing because nearly all lines were skipped above.
    EXPECT_GT(compared, 3000);
}

// A text the scan does not search holds no link the pattern would find.
TEST(LinkScanner, WhatIsNotSearchedHoldsNoLink)
{
    // Short texts on the edge between link and no link: prefixes with nothing after them, in mixed
    // case, and addresses lacking a part before the @ or around the dot.
    static const char* const lines[] = {
        "a@b.c", "a@b.c!", "-@b.c", "@b.c", "a@.c", "a@b.", "a@b.c.d", "a@b-c.d", "a@b.c-d", "a.@b.c)", "x a@b.c>",
        "WWW.x", "Ftp.", "ftp", "TELNET:", "Mailto:x", "://", "a:/", "u00010 (u@u00010.example.org) has quit #c (x)",
    };
    static const char* const tokens[] = {
        "www.", "wWw", "ftp.", "FTP", "http://", "://", ":/", "telnet:", "mailto:", "tel", "net:", "@", "@", ".", ".",
        "-", "_", ":", "/", "(", ")", "<", ">", "[", "]", "\"", " ", " ", "a", "Bc", "org", "x1", "42", "\xC3\xA9",
    };
    // Searches directly, without the scanner's test in front, and so serves as the reference.
    const LinkSearch search(kCatcherLinkPattern);
    const LinkScanner scanner;
    std::vector<std::string> texts(std::begin(lines), std::end(lines));
    for (std::string& text : RandomTokenLines(tokens, 20261218, 20000))
        texts.push_back(std::move(text));
    for (const std::string& text : texts) {
        const LinkSearchResult searched = search.Find(text, LinkPatternForm::TwoStep, true);
        // Only this direction is required. The test may say yes to a text without links, which
        // merely costs a search, but a no for a text with a link would lose it.
        if (!MayHoldCatcherLink(text)) {
            EXPECT_TRUE(searched.links.empty()) << testing::PrintToString(text);
        }
        EXPECT_EQ(scanner.Find(text).links, searched.links) << testing::PrintToString(text);
    }
}

// A long line without a link: the exact pattern's leading run gives up at
// the match limit, the two-step search does not.
TEST(LinkScanner, LongLineEndsBeforeTheMatchLimit)
{
    std::string line;
    // Each piece has 28 characters, so the loop ends after 143 pieces at 4004. The trailing space
    // of the last one separates the link from the filler.
    while (line.size() < 4000)
        line += "so (the) [build] <was> fine ";
    line += "www.found.example";
    const LinkScanner scanner(LinkScanner::Jit::Off);
    const LinkSearchResult result = scanner.Find(line);
    EXPECT_FALSE(result.stoppedByError);
    ASSERT_EQ(result.links.size(), 1u);
    // start is an offset into the line; taking everything from there to the end works because the
    // link comes last.
    EXPECT_EQ(line.substr(result.links[0].start), "www.found.example");
}

}  // namespace
