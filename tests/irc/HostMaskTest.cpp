/*
 * Checks how HostMask takes a sender of the form nick!user@host apart, joins it again, turns it
 * into a ban-style mask and matches it against patterns. The kinds of GetMask are first compared
 * with fixed texts and then fed back to Match, which has to accept each of them for the sender it
 * was made from. The odd kinds widen the host, and the DomainMask table checks that widening on
 * its own.
 */
#include "irc/HostMask.h"

#include <gtest/gtest.h>

#include <string>

// Only the first separators count: "n!u@h@x!y" gives user u and host "h@x!y". Without a bang the
// nick ends at the first at sign.
TEST(HostMask, ParseSplitsAtFirstBangThenFirstAt)
{
    struct Case {
        std::string text, nick, user, host, full, userHost;
    };
    // The joined text has both separators even when parts are empty, so "s1.d1" becomes "s1.d1!@".
    // It is empty only when all three parts are, and UserHost is empty when user and host both
    // are.
    const Case cases[] = {
        {"n!~u@h.d1.d2", "n", "~u", "h.d1.d2", "n!~u@h.d1.d2", "~u@h.d1.d2"},
        {"s1.d1", "s1.d1", "", "", "s1.d1!@", ""},
        {"nick!user", "nick", "user", "", "nick!user@", "user@"},
        {"a@b", "a", "", "b", "a!@b", "@b"},
        {"n@h@x", "n", "", "h@x", "n!@h@x", "@h@x"},
        {"@h", "", "", "h", "!@h", "@h"},
        {"n!u@h@x!y", "n", "u", "h@x!y", "n!u@h@x!y", "u@h@x!y"},
        {"n!@h", "n", "", "h", "n!@h", "@h"},
        {"!u", "", "u", "", "!u@", "u@"},
        {"!@", "", "", "", "", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Starts from a filled mask, so a part that Parse fails to overwrite shows up as "old".
        HostMask mask("old!old@old");
        mask.Parse(c.text);
        EXPECT_EQ(mask.GetNick(), c.nick) << c.text;
        EXPECT_EQ(mask.GetUser(), c.user) << c.text;
        EXPECT_EQ(mask.GetHost(), c.host) << c.text;
        EXPECT_EQ(mask.Get(), c.full) << c.text;
        EXPECT_EQ(mask.UserHost(), c.userHost) << c.text;
    }
}

TEST(HostMask, ThreePartsAreTakenUnchecked)
{
    // The parts are stored as given. Parsing the joined "a!b!c@d@e" again would split it
    // differently, into a, "b!c" and "d@e", so this constructor and Parse are not interchangeable
    // for such input.
    HostMask mask("a!b", "c@d", "e");
    EXPECT_EQ(mask.Get(), "a!b!c@d@e");
    mask.Clear();
    EXPECT_EQ(mask.Get(), "");
}

TEST(HostMask, GetMaskKinds)
{
    struct Case {
        HostMask mask;
        int kind;
        std::string result;
    };
    const HostMask marked("n", "~u", "h.d1.d2");
    const HostMask plain("n", "u", "h.d1.d2");
    // Kinds 0 and 1 keep the nick, 2 and 3 keep only the user, 4 and 5 keep neither. An odd kind
    // widens the host as well, and a kind outside 0 to 5 gives an empty mask. The marker is
    // replaced only at the front of the user: "~u" becomes "*u", while "u~" stays.
    const Case cases[] = {
        {marked, 0, "n!*u@h.d1.d2"},
        {marked, 1, "n!*u@*.d1.d2"},
        {marked, 2, "*!*u@h.d1.d2"},
        {marked, 3, "*!*u@*.d1.d2"},
        {marked, 4, "*!*@h.d1.d2"},
        {marked, 5, "*!*@*.d1.d2"},
        {plain, 0, "n!u@h.d1.d2"},
        {plain, 1, "n!u@*.d1.d2"},
        {plain, 2, "*!u@h.d1.d2"},
        {plain, 3, "*!u@*.d1.d2"},
        {plain, 4, "*!*@h.d1.d2"},
        {plain, 5, "*!*@*.d1.d2"},
        {plain, -1, ""},
        {plain, 6, ""},
        // only the first marker becomes a star
        {HostMask("n", "~=x", "h"), 2, "*!*=x@h"},
        {HostMask("n", "+u", "h"), 2, "*!*u@h"},
        {HostMask("n", "-u", "h"), 2, "*!*u@h"},
        {HostMask("n", "=u", "h"), 2, "*!*u@h"},
        {HostMask("n", "^u", "h"), 2, "*!*u@h"},
        {HostMask("n", "u~", "h"), 2, "*!u~@h"},
        {HostMask("n", "", "host"), 2, "*!@host"},
        // addresses
        {HostMask("n", "u", "10.1.2.3"), 5, "*!*@10.1.2.*"},
        {HostMask("n", "u", "10.1.2.3"), 4, "*!*@10.1.2.3"},
        {HostMask("n", "u", "3232235527"), 5, "*!*@3232235527"},
        {HostMask("n", "u", ""), 5, "*!*@"},
        {HostMask("n", "u", ""), 4, "*!*@"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask.GetMask(c.kind), c.result) << c.mask.Get() << " kind " << c.kind;
}

TEST(HostMask, EveryMaskKindMatchesItsOwnSender)
{
    // Chosen for what could break the round trip: upper case, user markers, a dotted address, a
    // host that is one number, a host without dots, an empty user and an empty host.
    const HostMask senders[] = {
        HostMask("n!~u@h.d1.d2"),
        HostMask("N!^U@H.D1.D2"),
        HostMask("n!~=x@192.168.0.7"),
        HostMask("n!u@3232235527"),
        HostMask("n!u@localhost"),
        HostMask("n!@h.d1"),
        HostMask("nick!user"),
    };
    for (const HostMask& sender : senders)
        for (int kind = 0; kind <= 5; ++kind)
            EXPECT_TRUE(sender.Match(sender.GetMask(kind))) << sender.Get() << " kind " << kind;
}

TEST(HostMask, DomainMask)
{
    struct Case {
        std::string host, domain;
    };
    // In a short address the last number covers the remaining bytes: 515 is 2 * 256 + 3, so
    // 10.1.515 is 10.1.2.3. The last written part becomes the star, which widens more the shorter
    // the form is. A name loses its first label only if at least two remain, so "d1.d2" stays
    // whole.
    const Case cases[] = {
        {"192.168.0.7", "192.168.0.*"},
        {"10.1.515", "10.1.*"},  // a.b.c address
        {"10.66051", "10.*"},    // a.b address
        {"3232235527", "3232235527"},
        {"255.255.255.255", "*.255.255.255"},  // not an address
        {"1.2.3.4.5", "*.2.3.4.5"},
        {"h.d1.d2", "*.d1.d2"},
        {"a.b.c.d.e", "*.b.c.d.e"},
        {"d1.d2", "d1.d2"},
        {"localhost", "localhost"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostMask("n", "u", c.host).DomainMask(), c.domain) << c.host;
}

TEST(HostMask, MatchFoldsAsciiOnly)
{
    struct Case {
        HostMask mask;
        std::string pattern;
        bool matches;
    };
    // A long nick makes the star run over 600 bytes. The second pattern differs only in its last
    // byte, so the matcher has to reach the end before it can say no.
    const std::string longNick(600, 'N');
    // A semicolon separates alternatives: "x!*" fails and "*@h" matches. An empty pattern matches
    // nothing here, and an empty mask is matched as empty text, so "*" fits it and "!@" does not.
    // The bytes C9 and E9 differ only by the case bit, yet are not folded.
    const Case cases[] = {
        {HostMask("n!u@h.d1.D2"), "*!*@*.D1.d2", true},
        {HostMask("n!u@h.d1.D2"), "*!*@*.d1.d3", false},
        {HostMask("Nick!User@Host"), "nick!user@host", true},
        {HostMask("\xC9!u@h"), "\xE9!*", false},
        {HostMask("\xC9!u@h"), "\xC9!*", true},
        {HostMask("n!u@h"), "x!*;*@h", true},
        {HostMask("n!u@h"), "", false},
        {HostMask(), "*", true},
        {HostMask(), "!@", false},
        {HostMask(longNick + "!u@h.d1.d2"), "n*!*@*.d1.d2", true},
        {HostMask(longNick + "!u@h.d1.d2"), "n*!*@*.d1.d3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask.Match(c.pattern), c.matches) << c.mask.Get() << " against " << c.pattern;
}
