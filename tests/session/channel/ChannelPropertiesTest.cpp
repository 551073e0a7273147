/*
 * Compares a channel's stored state with the state chosen for it and checks the MODE and TOPIC
 * lines that lead from one to the other. The first test fills a TIRCChanData and a TIRCSession
 * from each table row, calls ChannelPropertiesLines and compares whole vectors, so the order and
 * grouping of lines count as much as their content. The second keeps the choice fixed and changes
 * only the letters the server offers. No connection is involved.
 */
#include "session/channel/ChannelProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The table fills this by position, so a field moved here must move in every row.
struct Case {
    std::string name;
    int modesPerLine;  // the server's MODES
    // The channel before: mode bits, limit, key, topics newest first.
    std::uint32_t oldModes;
    int oldLimit;
    std::string oldKey;
    std::vector<std::string> topics;
    ChannelPropertiesChoice choice;
    // Empty when the choice must send nothing.
    std::vector<std::string> lines;
};

// The defaults let a row name only what it sets. The three removed lists are bans, exceptions and
// invites, sent as -b, -e and -I.
ChannelPropertiesChoice Choice(std::uint32_t modes, int limit = 0, std::string key = {}, std::string topic = {},
                               std::array<std::vector<std::string>, 3> removed = {})
{
    return {modes, limit, std::move(key), std::move(topic), std::move(removed)};
}

TEST(ChannelPropertiesLines, TurnTheChoicesIntoLines)
{
    const std::uint32_t nt = CMODE_NO_EXTERNAL | CMODE_TOPIC;
    const std::uint32_t sp = CMODE_SECRET | CMODE_PRIVATE;
    const std::uint32_t nmi = CMODE_NO_EXTERNAL | CMODE_MODERATED | CMODE_INVITE;
    // Flags that differ share lines, sets before clears. Going from s and p to n, m and i is five
    // changes: with 3 a line that gives "+n+m+i" and "-s-p", with 5 a single line, and 0 acts as
    // one a line. The limit and the key have lines of their own, and a key is replaced by removing
    // the old one first, since servers may refuse +k while a key is set.
    const std::vector<Case> cases{
        {"nothing changed", 3, nt | CMODE_KEY | CMODE_LIMIT, 10, "pw", {"hi"},
         Choice(nt | CMODE_KEY | CMODE_LIMIT, 10, "pw", "hi"), {}},
        {"one set and one cleared make one line", 3, CMODE_MODERATED, 0, "", {},
         Choice(CMODE_SECRET), {"MODE #c +s-m"}},
        {"set letters first, in table order, three a line", 3, sp, 0, "", {},
         Choice(nmi), {"MODE #c +n+m+i", "MODE #c -s-p"}},
        {"five letters with MODES 5 fit one line", 5, sp, 0, "", {},
         Choice(nmi), {"MODE #c +n+m+i-s-p"}},
        {"MODES 0 still sends every letter", 0, sp, 0, "", {},
         Choice(CMODE_MODERATED), {"MODE #c +m", "MODE #c -s", "MODE #c -p"}},
        {"the limit from 10 to 20 with the box ticked", 3, CMODE_LIMIT, 10, "", {},
         Choice(CMODE_LIMIT, 20), {"MODE #c +l 20"}},
        {"a new limit", 3, 0, 0, "", {}, Choice(CMODE_LIMIT, 25), {"MODE #c +l 25"}},
        {"the limit removed", 3, CMODE_LIMIT, 10, "", {}, Choice(0, 10), {"MODE #c -l"}},
        {"a value typed into an unticked limit box", 3, 0, 0, "", {}, Choice(0, 30), {}},
        {"the key replaced", 3, CMODE_KEY, 0, "old", {}, Choice(CMODE_KEY, 0, "new"),
         {"MODE #c -k old", "MODE #c +k new"}},
        {"a new key", 3, 0, 0, "", {}, Choice(CMODE_KEY, 0, "pw"), {"MODE #c +k pw"}},
        {"the key removed", 3, CMODE_KEY, 0, "old", {}, Choice(0, 0, "old"), {"MODE #c -k old"}},
        {"a key typed into an unticked box of a keyless channel", 3, 0, 0, "", {}, Choice(0, 0, "typed"), {}},
        {"an older topic chosen", 3, 0, 0, "", {"new", "older"}, Choice(0, 0, "", "older"),
         {"TOPIC #c :older"}},
        {"the topic compared with its case", 3, 0, 0, "", {"Hi"}, Choice(0, 0, "", "hi"), {"TOPIC #c :hi"}},
        {"the current topic kept", 3, 0, 0, "", {"new", "older"}, Choice(0, 0, "", "new"), {}},
        {"a topic typed on a channel without one", 3, 0, 0, "", {}, Choice(0, 0, "", "first"),
         {"TOPIC #c :first"}},
        {"two bans unchecked, in list order", 3, 0, 0, "", {},
         Choice(0, 0, "", "", {{{"b!*@*", "a!*@*"}, {}, {}}}), {"MODE #c -b b!*@*", "MODE #c -b a!*@*"}},
        {"bans, then exceptions, then invites", 3, 0, 0, "", {},
         Choice(0, 0, "", "", {{{"ban"}, {"except"}, {"invite"}}}),
         {"MODE #c -b ban", "MODE #c -e except", "MODE #c -I invite"}},
        {"everything in its order", 3, CMODE_KEY, 0, "k1", {"t1"},
         Choice(CMODE_MODERATED | CMODE_KEY | CMODE_LIMIT, 5, "k2", "t2", {{{"m1"}, {}, {}}}),
         {"MODE #c +m", "MODE #c +l 5", "MODE #c -k k1", "MODE #c +k k2", "TOPIC #c :t2", "MODE #c -b m1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIRCChanData old;
        old.Modes.SetValue(c.oldModes);
        old.Limit = c.oldLimit;
        old.Key = c.oldKey;
        // The row lists the newest topic first, so it is walked backwards to add the newest last
        // and make it the current one.
        for (auto it = c.topics.rbegin(); it != c.topics.rend(); ++it)
            old.AddTopic(*it);
        TIRCSession session;
        // Neither k nor l is listed, yet the limit and key rows still expect their lines: only
        // flag letters depend on this string.
        session.ChanModes = "imnpst";
        session.Modes = c.modesPerLine;
        EXPECT_EQ(ChannelPropertiesLines("#c", old, c.choice, session), c.lines);
    }
}

TEST(ChannelPropertiesLines, BoxesTheServerDoesNotOfferStayUnchanged)
{
    TIRCChanData old;
    TIRCSession session;
    // Four boxes are ticked on a channel without modes, so each letter the server offers must
    // appear as a set.
    const ChannelPropertiesChoice choice = Choice(CMODE_ANONYMOUS | CMODE_QUIET | CMODE_REOP | CMODE_TOPIC);
    session.ChanModes = "imnpst";
    EXPECT_EQ(ChannelPropertiesLines("#c", old, choice, session), std::vector<std::string>{"MODE #c +t"});
    // Now a, q and r are offered as well. The session keeps its default number of modes per line,
    // and the four letters split into three and one.
    session.ChanModes = "aimnpqrst";
    EXPECT_EQ(ChannelPropertiesLines("#c", old, choice, session),
              (std::vector<std::string>{"MODE #c +t+a+q", "MODE #c +r"}));
}

}  // namespace
