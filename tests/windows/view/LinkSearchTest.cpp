/*
 * Feeds rows of text to FindLinks and compares the byte spans it returns, cut back into strings,
 * with the links expected. The kForms table repeats the fixed rows, the match limit and the
 * forty-link cap for both pattern forms, compiled and interpreted. A separate test hands matched
 * text to Hotspot, the next stage, and checks the shown text, kind, URL and position it derives.
 * The last test has no expected links of its own: it runs random token lines through both forms
 * and compares the two results.
 */
#include "lists/LinkSearch.h"
#include "tests/support/RandomTokenLines.h"
#include "windows/view/Hotspot.h"

#include <gtest/gtest.h>

namespace {

struct Form {
    LinkPatternForm form;
    bool jit;
    const char* name;
};

// The expectations that loop over this table hold for both forms with and without jit, so a change
// to one form has to keep the other's results.
const Form kForms[] = {
    {LinkPatternForm::Exact, true, "exact"},
    {LinkPatternForm::TwoStep, true, "two-step"},
    {LinkPatternForm::Exact, false, "exact, interpreted"},
    {LinkPatternForm::TwoStep, false, "two-step, interpreted"},
};

// Spans are half-open byte ranges, so end - start is the length. The stoppedByError flag is
// dropped here: a search that broke off looks like one that found just the links before the break.
std::vector<std::string> LinkTexts(std::string_view text, const Form& form)
{
    std::vector<std::string> found;
    for (const LinkSpan& link : FindLinks(text, form.form, form.jit).links)
        found.emplace_back(text.substr(link.start, link.end - link.start));
    return found;
}

}  // namespace

TEST(LinkSearch, FindsTheLinksOfARow)
{
    struct Case {
        const char* text;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"see www.example.org.", {"www.example.org."}},
        {"get ftp.example.org/pub/file.tgz now", {"ftp.example.org/pub/file.tgz"}},
        {"get ftp://ftp.example.org/pub now", {"ftp://ftp.example.org/pub"}},
        {"write to bob@example.org or mailto:ann@example.org", {"bob@example.org", "mailto:ann@example.org"}},
        {"join #velko and #help2", {"#velko", "#help2"}},
        {"telnet://bbs.example.org:23 or telnet:bbs.example.org", {"telnet://bbs.example.org:23", "telnet:bbs.example.org"}},
        {"(http://example.org/a?b=1) <www.example.net>", {"http://example.org/a?b=1", "www.example.net"}},
        {"abc#def www.example.org", {"www.example.org"}},
        {"x#chan #real", {"#real"}},
        {"no links here", {}},
        {"#", {}},
        {"Visit www.averylongdomainname.com! and www.example.net", {}},
    };
    for (const Form& form : kForms) {
        for (const Case& c : cases)
            EXPECT_EQ(LinkTexts(c.text, form), c.links) << form.name << ": " << c.text;
    }
}

TEST(LinkSearch, TheMatchLimitEndsTheSearch)
{
    for (const Form& form : kForms) {
        const LinkSearchResult result = FindLinks("#one www.averylongdomainname.com! www.example.net", form.form, form.jit);
        EXPECT_TRUE(result.stoppedByError) << form.name;
        EXPECT_EQ(result.links.size(), 1u) << form.name << ": links before the limit stay";
    }
    EXPECT_FALSE(FindLinks("www.example.net").stoppedByError);
}

TEST(LinkSearch, AtMostFortyLinksARow)
{
    std::string text;
    // Makes #c0 to #c40, one more than the cap, so the last link kept is #c39 and #c40 is dropped.
    for (int i = 0; i < 41; ++i)
        text += "#c" + std::to_string(i) + " ";
    for (const Form& form : kForms) {
        const std::vector<std::string> links = LinkTexts(text, form);
        ASSERT_EQ(links.size(), 40u) << form.name;
        EXPECT_EQ(links.back(), "#c39");
    }
}

TEST(LinkSearch, LinksBecomeHotspots)
{
    struct Case {
        const char* matched;
        const char* text;
        LinkKind kind;
        const char* url;
    };
    const Case cases[] = {
        {"www.example.org.", "www.example.org", LinkKind::Web, "http://www.example.org"},
        {"ftp.example.org/pub", "ftp.example.org/pub", LinkKind::Web, "ftp://ftp.example.org/pub"},
        {"ftp://ftp.example.org/pub", "ftp://ftp.example.org/pub", LinkKind::Web, "ftp://ftp.example.org/pub"},
        {"bob@example.org", "bob@example.org", LinkKind::Mail, "mailto:bob@example.org"},
        {"mailto:ann@example.org", "mailto:ann@example.org", LinkKind::Mail, "mailto:ann@example.org"},
        {"#velko", "#velko", LinkKind::Other, "#velko"},
        {"telnet://bbs.example.org", "telnet://bbs.example.org", LinkKind::Web, "telnet://bbs.example.org"},
        {"telnet:bbs.example.org", "telnet:bbs.example.org", LinkKind::Telnet, "telnet:bbs.example.org"},
        {"(http://example.org/a?b=1", "http://example.org/a?b=1", LinkKind::Web, "http://example.org/a?b=1"},
    };
    for (const Case& c : cases) {
        const Hotspot hotspot(0, 5, c.matched);
        EXPECT_EQ(hotspot.Text(), c.text);
        EXPECT_EQ(hotspot.Kind(), c.kind) << c.matched;
        EXPECT_EQ(hotspot.GetURL(), c.url);
        EXPECT_EQ(hotspot.First(), 5) << "not moved for a dropped bracket";
        EXPECT_EQ(hotspot.Last(), 5 + static_cast<int>(std::string_view(c.text).size()));
    }
}

// The two-step form finds what the exact pattern finds, link for link.
TEST(LinkSearch, TwoStepFormAgreesWithTheExactPattern)
{
    static const char* const tokens[] = {
        "www.", "ftp.", "http://", "HTTP://", "telnet:", "mailto:", "news:", "#", "@", ".", "-", "_", "|", ":",
        "/", "(", ")", "<", ">", "[", "]", "\"", "?", ",", "!", " ", " ", " ", "a", "Bc", "org", "example",
        "x1", "42", ":80", "\t", "\xC3\xA9",
    };
    int compared = 0;
    for (const std::string& text : RandomTokenLines(tokens, 20260705, 4000)) {
        const LinkSearchResult exact = FindLinks(text, LinkPatternForm::Exact);
        const LinkSearchResult twoStep = FindLinks(text, LinkPatternForm::TwoStep);
        // A search that breaks off keeps only the links before the break, and the two forms need
        // not break at the same place, so such lines cannot be compared.
        if (exact.stoppedByError || twoStep.stoppedByError)
            continue;
        ++compared;
        EXPECT_EQ(exact.links, twoStep.links) << testing::PrintToString(text);
    }
    // If all the lines were skipped above, the loop would pass without having compared anything.
    EXPECT_GT(compared, 0);
}
