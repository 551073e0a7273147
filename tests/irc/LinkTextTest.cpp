/*
 * Checks how matched text becomes a link: MakeLinkText strips the blanks and punctuation around it
 * and picks a kind, then LinkUrl adds a scheme to web and mail texts that lack one.
 */
#include "irc/LinkText.h"

#include <gtest/gtest.h>

TEST(LinkText, TrimsClassifiesAndCompletes)
{
    struct Case {
        std::string matched;
        std::string text;
        LinkKind kind;
        std::string url;
    };
    const Case cases[] = {
        {"www.example.org", "www.example.org", LinkKind::Web, "http://www.example.org"},
        {" (WWW.example.org.", "WWW.example.org", LinkKind::Web, "http://WWW.example.org"},
        {"<http://a.b/c?>", "http://a.b/c?", LinkKind::Web, "http://a.b/c?"},
        {"ftp.example.org", "ftp.example.org", LinkKind::Web, "ftp://ftp.example.org"},
        {"telnet://host", "telnet://host", LinkKind::Web, "telnet://host"},
        {"telnet:host", "telnet:host", LinkKind::Telnet, "telnet:host"},
        {"news:comp.lang", "news:comp.lang", LinkKind::News, "news:comp.lang"},
        {"bob@example.org,", "bob@example.org", LinkKind::Mail, "mailto:bob@example.org"},
        {"MAILTO:bob@x.org", "MAILTO:bob@x.org", LinkKind::Mail, "MAILTO:bob@x.org"},
        {"\"#velko\"", "#velko", LinkKind::Other, "#velko"},
        {"[x", "x", LinkKind::Other, "x"},
        {"   ", "", LinkKind::Other, ""},
    };
    for (const Case& c : cases) {
        const LinkText link = MakeLinkText(c.matched);
        EXPECT_EQ(link.text, c.text) << c.matched;
        EXPECT_EQ(link.kind, c.kind) << c.matched;
        EXPECT_EQ(LinkUrl(link), c.url) << c.matched;
    }
}
