// NumericReplies on a fake connection: what the welcome hands to the rest
// of the connection, the auto-join and its limits, the nick refusals and
// the message of the day reaching the link, and the PREFIX announcement.
#include "tests/session/FakeConnection.h"

#include "session/SessionText.h"
#include "session/commands/CommandInterpreter.h"
#include "session/inbound/LineDispatcher.h"
#include "session/inbound/NumericReplies.h"

#include <gtest/gtest.h>

namespace {

// Keeps the preference off while an instance lives, then restores the value it found. The tests
// declare it before the fake connection, so it is still off while that connection is torn down.
class ShowOnConnectOff {
public:
    ShowOnConnectOff() : was_(Preferences.GetShowOnConnect()) { Preferences.SetShowOnConnect(false); }
    ~ShowOnConnectOff() { Preferences.SetShowOnConnect(was_); }

private:
    bool was_;
};

// Follows one registration from 001 to the auto-join. The welcome clears what the last server
// left, queues its WHO, runs the on-connect commands and fires the connect event, and only then
// lets the queue move. The joins come later, at the first numeric after the announcements.
TEST(NumericReplies, TheWelcomeHandsOnTheCommandsAndTheJoinsFollowItsAnnouncements)
{
    const ShowOnConnectOff showOnConnect;
    ScriptEventStub scripts;
    FakeConnection fake;
    // One leading slash of an on-connect command is dropped.
    fake.server.Commands = {"/msg nickserv identify pw", "mode me_ +i", "//quote x"};
    fake.server.Channels = {"#a", "#b"};
    fake.session.Nick = "me";
    fake.session.Flags.Clear(SESSION_REGISTERED);
    fake.session.Flags.Set(SESSION_CONNECTING);
    // Left over from an earlier server, and the welcome has to clear them. A limit of 1 for # that
    // stayed would cut #b from the auto-join below.
    fake.session.PrefixModes = "qaohv";
    fake.session.PrefixChars = "~&@%+";
    fake.session.ChanModeGroups = {{"b", "k", "l", "imnt"}};
    fake.session.ChanLimits = {{"#", 1}};
    fake.Notify().Clear();
    // Neither a ping nor a notify poll sent on the old link will be answered on the new one, so
    // both waits have to end.
    fake.Queue().LagFlags().Set(LAG_PING_OUTSTANDING);
    fake.Notify().ExpectReplies({{"ann"}}, 1, FakeConnection::kNow + 60);
    // What the queue held as each command and the connect event came.
    std::vector<std::vector<std::string>> queuedAt;
    // Each of the three commands and the connect event adds a snapshot of the queue, which makes
    // the four entries compared below.
    fake.onCommand = [&](const FakeConnection::Command&) {
        queuedAt.push_back(fake.Queue().Lines());
    };
    scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs&) {
        if (id == SE_CONNECT)
            queuedAt.push_back(fake.Queue().Lines());
    };

    EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(":srv 001 me_ :Welcome to the net"), fake));

    EXPECT_EQ(fake.session.Nick, "me_");
    EXPECT_TRUE(fake.session.Flags.IsSet(SESSION_REGISTERED));
    EXPECT_FALSE(fake.session.Flags.IsSet(SESSION_CONNECTING));
    EXPECT_EQ(fake.session.PrefixModes, "");
    EXPECT_EQ(fake.session.PrefixChars, "");
    EXPECT_FALSE(fake.session.ChanModeGroups);
    EXPECT_TRUE(fake.session.ChanLimits.empty()) << "the last server's limits";
    EXPECT_FALSE(fake.Queue().LagFlags().IsSet(LAG_PING_OUTSTANDING));
    EXPECT_FALSE(fake.Notify().AwaitingReplies());
    EXPECT_TRUE(fake.Notify().Polling());

    ASSERT_EQ(fake.commands.size(), 3u);
    EXPECT_EQ(fake.commands[0].line, "msg nickserv identify pw");
    EXPECT_EQ(fake.commands[0].context, nullptr);
    EXPECT_EQ(fake.commands[1].line, "mode me_ +i");
    EXPECT_EQ(fake.commands[2].line, "/quote x");
    // Each snapshot still holds the WHO, while the link has it once Dispatch returns: the queue is
    // held during the welcome and let go at its end.
    const std::vector<std::string> who = {"WHO me_"};
    // Nothing left before the welcome's lines were all queued.
    EXPECT_EQ(queuedAt, (std::vector<std::vector<std::string>>{who, who, who, who}));
    EXPECT_EQ(fake.written, (std::vector<std::string>{"WHO me_"}));
    // The pending entry is what lets the coming WHO reply be taken as the user's own mask rather
    // than shown.
    ASSERT_EQ(fake.Who().Actions().size(), 1u);
    EXPECT_EQ(fake.Who().Actions().front().Kind, WHO_OWN_MASK);
    EXPECT_EQ(fake.Who().Actions().front().Target, "me_");
    EXPECT_EQ(fake.sink.calls, std::vector<std::string>{"status panels"});

    // The joins wait for the welcome's announcements, then go at once.
    for (const char* line : {":srv 002 me_ :Your host", ":srv 004 me_ srv v1 iw imnpst",
                             ":srv 005 me_ NETWORK=Net :are supported"})
        EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(line), fake));
    EXPECT_EQ(fake.written, (std::vector<std::string>{"WHO me_"}));
    // 251 is the first line past 005 here, so any limits would be known by now. NETWORK=Net set
    // none, so both channels share one JOIN.
    EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(":srv 251 me_ :There are 2 users"), fake));
    EXPECT_EQ(fake.written, (std::vector<std::string>{"WHO me_", "JOIN #a,#b"}));
    EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(":srv 375 me_ :- srv Message of the day -"), fake));
    EXPECT_EQ(fake.written.size(), 2u) << "once";
    EXPECT_TRUE(fake.Queued().empty());
}

// The channels and keys of JOIN lines, in their order.
std::vector<std::pair<std::string, std::string>> JoinedWithKeys(const std::vector<std::string>& lines)
{
    std::vector<std::pair<std::string, std::string>> joined;
    for (const std::string& line : lines) {
        // The 2 are the CR and LF that end a line on the wire; IRC allows 512 bytes with them.
        EXPECT_LE(line.size() + 2, 512u) << line;
        EXPECT_EQ(line.rfind("JOIN ", 0), 0u) << line;
        CommandInterpreter::CommandArgs words;
        CommandInterpreter::SplitWords(std::string_view(line).substr(5), words);
        // Splits at commas. Both min calls keep find's npos and the step past a comma within the
        // text: for #a,#b the first round takes 2 bytes and drops 3, the last takes 2 and drops 2
        // rather than 3.
        const auto list = [](std::string_view text) {
            std::vector<std::string> items;
            while (!text.empty()) {
                const std::size_t comma = std::min(text.find(','), text.size());
                items.emplace_back(text.substr(0, comma));
                text.remove_prefix(std::min(comma + 1, text.size()));
            }
            return items;
        };
        const std::vector<std::string> names = list(words.at(0));
        const std::vector<std::string> keys = words.size() > 1 ? list(words[1]) : std::vector<std::string>{};
        // Keys belong to channels by position, so channels past the last key have none: "#k1,#a
        // key1" gives #k1 with key1 and #a with an empty key.
        for (std::size_t i = 0; i < names.size(); ++i)
            joined.emplace_back(names[i], i < keys.size() ? keys[i] : std::string());
    }
    return joined;
}

TEST(NumericReplies, TheAutoJoinChannelsGoInAsFewJoinLinesAsFit)
{
    // 60 channels with a key on every 4th, and 200 of 22 bytes.
    std::vector<std::string> scattered;
    std::vector<std::pair<std::string, std::string>> scatteredJoined;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "#chan" + std::to_string(i);
        // Numbers 3, 7 and so on up to 59 get a key, 15 in all. On one line the 60 names and their
        // keys would take 562 bytes before CR LF, over the limit, so two lines are the fewest.
        const std::string key = i % 4 == 3 ? "key" + std::to_string(i) : std::string();
        scattered.push_back(key.empty() ? name : name + " " + key);
        scatteredJoined.emplace_back(name, key);
    }
    // Each name has 21 bytes, 22 with its comma. 23 of them fill a line exactly: 5 bytes for JOIN
    // and the space, 483 for the names, 22 for commas and 2 for CR LF make 512. So 200 names need
    // 9 lines, the last with 16.
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.push_back("#channel-" + std::string(9, '0') + std::to_string(100 + i));

    // Since keys go by position, a channel without a key must not stand before one with a key.
    // That is why "#a,#b k1" and "#c k3" become "#a,#c,#b k1,k3": in the order given, k3 would go
    // to #b. The overlong name is neither cut nor dropped, and the channels around it keep their
    // order on lines of their own.
    const struct {
        const char* name;
        std::vector<std::string> entries;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain channels share a line", {"#a", "#b", "#c"}, {"JOIN #a,#b,#c"}},
        {"keyed channels lead their line, whatever the order", {"#k1 key1", "#a", "#k2 key2", "#b"},
         {"JOIN #k1,#k2,#a,#b key1,key2"}},
        {"an entry naming several channels and keys", {"#a,#b k1,k2", "#c"}, {"JOIN #a,#b,#c k1,k2"}},
        {"an entry with fewer keys than channels", {"#a,#b k1", "#c k3"}, {"JOIN #a,#c,#b k1,k3"}},
        {"blank entries and empty names are skipped", {"", "   ", "#a,,#b", " #c "}, {"JOIN #a,#b,#c"}},
        {"a channel too long for a line goes alone", {"#a", "#" + std::string(520, 'x'), "#b"},
         {"JOIN #a", "JOIN #" + std::string(520, 'x'), "JOIN #b"}},
        {"no channels, no line", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinLines(JoinChannels(c.entries)), c.lines);
    }

    const std::vector<std::string> scatteredLines = JoinLines(JoinChannels(scattered));
    EXPECT_EQ(scatteredLines.size(), 2u);
    std::vector<std::pair<std::string, std::string>> joined = JoinedWithKeys(scatteredLines);
    // Sorted on both sides, because moving the keyed channels forward changes the order. The pairs
    // still show a lost, doubled or wrongly keyed channel.
    std::sort(joined.begin(), joined.end());
    std::sort(scatteredJoined.begin(), scatteredJoined.end());
    EXPECT_EQ(joined, scatteredJoined) << "every channel once, with its own key";

    // 23 a line, in their order.
    const std::vector<std::string> manyLines = JoinLines(JoinChannels(many));
    EXPECT_EQ(manyLines.size(), 9u);
    std::vector<std::string> names;
    for (const auto& [name, key] : JoinedWithKeys(manyLines))
        names.push_back(name);
    // No sorting here: without keys nothing moves, so the order given has to survive the split
    // into lines.
    EXPECT_EQ(names, many);
}

TEST(NumericReplies, TheAutoJoinAsksForNoMoreThanTheChannelLimit)
{
    std::vector<std::string> twentyFive;
    for (int i = 1; i <= 25; ++i)
        twentyFive.push_back("#c" + std::to_string(i));
    const std::string leftOut = "server|-|Left out of the auto-join, over the server's channel limit: ";
    // In the second case #a and &b use up the 2 that # and & share, so #c is left out; + has its
    // own 1, which +d takes, so +e is left out too. One message names the left-out channels of
    // both groups in their configured order.
    const struct {
        const char* name;
        std::vector<std::string> channels;
        const char* announced;  // the 005 parameter, if any
        std::vector<std::string> joined;
        std::vector<std::string> printed;
    } cases[] = {
        {"one limit for #", twentyFive, "CHANLIMIT=#:20",
         std::vector<std::string>(twentyFive.begin(), twentyFive.begin() + 20),
         {leftOut + "#c21, #c22, #c23, #c24, #c25|Error|nf"}},
        {"a group shares its limit", {"#a", "&b", "#c", "+d", "+e"}, "CHANLIMIT=#&:2,+:1", {"#a", "&b", "+d"},
         {leftOut + "#c, +e|Error|nf"}},
        {"a group without a number has no limit", twentyFive, "CHANLIMIT=#:,&:1", twentyFive, {}},
        {"a limit of 0 is none, as ngircd says it", twentyFive, "CHANLIMIT=#&+:0", twentyFive, {}},
        {"a prefix in no group has no limit", {"#a", "#b"}, "CHANLIMIT=&:1", {"#a", "#b"}, {}},
        {"items that do not read are skipped", {"#a", "#b"}, "CHANLIMIT=#:x,:3,#", {"#a", "#b"}, {}},
        {"no announcement, no limit", twentyFive, nullptr, twentyFive, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShowOnConnectOff showOnConnect;
        FakeConnection fake;
        fake.server.Channels = c.channels;
        // The order matters: the welcome clears old limits, so the 005 has to come after it and
        // before the 422, at which the joins go out.
        LineDispatcher::Dispatch(FakeConnection::Message(":srv 001 me :Welcome"), fake);
        if (c.announced)
            NumericReplies::HandleISupport(
                FakeConnection::Message(std::string(":srv 005 me ") + c.announced + " :are supported"), fake);
        // Drops the welcome's WHO, since JoinedWithKeys expects each written line to be a JOIN.
        fake.Forget();
        LineDispatcher::Dispatch(FakeConnection::Message(":srv 422 me :MOTD File is missing"), fake);
        std::vector<std::string> joined;
        for (const auto& [name, key] : JoinedWithKeys(fake.written))
            joined.push_back(name);
        std::sort(joined.begin(), joined.end());
        std::vector<std::string> expected = c.joined;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(joined, expected);
        std::vector<std::string> printed = fake.Printed();
        // The 422 prints its own line in each case; with that taken out, what remains is the
        // message about the limit, if there is one.
        std::erase(printed, "current|-|MOTD File is missing|Normal");
        EXPECT_EQ(printed, c.printed);
    }

    // What the server refuses anyway is told in the server window.
    FakeConnection fake;
    LineDispatcher::Dispatch(FakeConnection::Message(":srv 405 me #c41 :You have joined too many channels"), fake);
    EXPECT_EQ(fake.Printed(), std::vector<std::string>{"server|-|#c41: You have joined too many channels|Error"});
}

TEST(NumericReplies, AWelcomeWhoTheQueueRefusedWaitsForNoReply)
{
    const ShowOnConnectOff showOnConnect;
    FakeConnection fake;
    // Leaves no room in the automatic lane, so the welcome's WHO is refused.
    fake.FillQueue(0, SendLane::Automatic);
    NumericReplies::OnWelcome(FakeConnection::Message(":srv 001 me :Welcome"), fake);
    // An entry without a WHO on its way would wait on and claim the next reply that names the own
    // nick.
    EXPECT_TRUE(fake.Who().Actions().empty());
    EXPECT_EQ(fake.sink.Count("The send queue is full: lines are dropped until it has room again"), 0)
        << "only the user's lane tells it is full";

    // The reply to someone else's WHO of the own nick is no own mask.
    fake.Queued();
    fake.Forget();
    EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(":srv 352 me * ~m host.x srv me H :0 Me"), fake));
    EXPECT_EQ(fake.session.OwnMask, "");
    EXPECT_EQ(fake.Printed(),
              std::vector<std::string>{"current|" + Label("WHO") + "|me (~m@host.x) [Me]: srv (0 hops) [H]|Whois"});
}

TEST(NumericReplies, NickRefusalsAndTheMessageOfTheDayReachTheConnection)
{
    // While registering, a refused nick goes to TryNextNick; once registered the same numeric is
    // only printed. 437 does both while registering, so its call carries no text. 461 counts as a
    // refusal only when it names NICK, so the one for USER is printed. 431 carries no nick, so the
    // call gets the session's own, me.
    const struct {
        std::string line;
        bool connecting;
        std::vector<std::string> calls;
        std::vector<std::string> printed;
    } cases[] = {
        {":srv 433 * me :Nickname already in use", true, {"TryNextNick me: Nickname already in use"}, {}},
        {":srv 433 me bob :Nickname already in use", false, {}, {"current|-|bob: Nickname already in use|Error"}},
        {":srv 437 * me :Nick/channel is temporarily unavailable", true, {"TryNextNick"},
         {"current|-|me: Nick/channel is temporarily unavailable|Error"}},
        {":srv 437 me bob :Nick/channel is temporarily unavailable", false, {},
         {"current|-|bob: Nick/channel is temporarily unavailable|Error"}},
        {":srv 432 * me :Erroneous Nickname", true, {"TryNextNick me: Erroneous Nickname"}, {}},
        {":srv 432 me b@d :Erroneous Nickname", false, {}, {"current|-|b@d: Erroneous Nickname|Error"}},
        {":srv 461 * NICK :Syntax error", true, {"TryNextNick me: Syntax error"}, {}},
        {":srv 461 me nick :Syntax error", false, {}, {"current|-|nick: Syntax error|Error"}},
        {":srv 461 * USER :Syntax error", true, {}, {"current|-|USER: Syntax error|Error"}},
        {":srv 431 * :No nickname given", true, {"TryNextNick me: No nickname given"}, {}},
        {":srv 431 me :No nickname given", false, {}, {"current|-|No nickname given|Normal"}},
        {":srv 376 me :End of MOTD command", true, {"EndIdentRegistration"}, {}},
        {":srv 422 me :MOTD File is missing", true, {"EndIdentRegistration"},
         {"current|-|MOTD File is missing|Normal"}},
        {":srv 375 me :- srv Message of the day -", true, {}, {}},
        {":srv 372 me :- hello", true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FakeConnection fake;
        if (c.connecting) {
            fake.session.Flags.Clear(SESSION_REGISTERED);
            fake.session.Flags.Set(SESSION_CONNECTING);
        }
        EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(c.line), fake));
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(fake.Printed(), c.printed);
        // The handlers only ask for another nick; choosing and storing it is left to the
        // connection, so the session still has the old one.
        EXPECT_EQ(fake.session.Nick, "me");
    }
}

TEST(NumericReplies, APrefixAnnouncementSetsModesAndCharactersOrClearsBoth)
{
    // The letters between the parentheses become the modes, whatever follows them the characters.
    // "(ov)" alone gives modes with no characters, while a missing parenthesis or value clears
    // both, so that no half of an old pair remains.
    const struct {
        const char* parameter;
        const char* modes;
        const char* chars;
    } cases[] = {
        {"PREFIX=(qaohv)~&@%+", "qaohv", "~&@%+"},
        {"PREFIX=(ov)@+", "ov", "@+"},
        {"PREFIX=(ov)", "ov", ""},
        {"PREFIX=()", "", ""},
        {"PREFIX=ov@+", "", ""},
        {"PREFIX=(ov@+", "", ""},
        {"PREFIX=", "", ""},
        {"PREFIX", "", ""},
        // Keys are case-sensitive: not a PREFIX.
        {"prefix=(o)@", "x", "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        FakeConnection fake;
        // Values that no case announces, so that a cleared field differs from an untouched one: a
        // bare PREFIX empties both, the lowercase prefix leaves x and y.
        fake.session.PrefixModes = "x";
        fake.session.PrefixChars = "y";
        const std::string line = std::string(":srv 005 me ") + c.parameter + " :are supported by this server";
        NumericReplies::HandleISupport(FakeConnection::Message(line), fake);
        EXPECT_EQ(fake.session.PrefixModes, c.modes);
        EXPECT_EQ(fake.session.PrefixChars, c.chars);
    }
}

TEST(NumericReplies, AModeGroupsAnnouncementSetsTheFourGroups)
{
    using Groups = std::array<std::string, 4>;
    // Stands for an earlier announcement. It tells an ignored parameter, which leaves it alone,
    // from an empty CHANMODES, which resets the groups to nullopt.
    const std::optional<Groups> before = Groups{"x", "", "", ""};
    // The value is cut at commas into four groups. Fewer leave the rest as empty strings, as
    // beI,k,l does for the fourth; a fifth is dropped, as XY is, and not joined to the fourth.
    const struct {
        const char* parameter;
        std::optional<Groups> groups;
    } cases[] = {
        {"CHANMODES=Ibe,k,fl,CEMRUimnstu", Groups{"Ibe", "k", "fl", "CEMRUimnstu"}},
        {"CHANMODES=beI,k,l", Groups{"beI", "k", "l", ""}},
        {"CHANMODES=,,,imnt", Groups{"", "", "", "imnt"}},
        // A later type's letters stay unknown.
        {"CHANMODES=b,k,l,imnt,XY", Groups{"b", "k", "l", "imnt"}},
        {"CHANMODES=", std::nullopt},
        {"CHANMODES", std::nullopt},
        {"chanmodes=b,k,l,imnt", before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        FakeConnection fake;
        fake.session.ChanModeGroups = before;
        const std::string line = std::string(":srv 005 me ") + c.parameter + " :are supported by this server";
        NumericReplies::HandleISupport(FakeConnection::Message(line), fake);
        EXPECT_EQ(fake.session.ChanModeGroups, c.groups);
    }
}

}  // namespace
