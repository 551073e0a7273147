// NumericReplies on a fake connection: what the welcome hands to the rest
// of the connection, the nick refusals and the message of the day reaching
// the link, and the PREFIX announcement.
#include "tests/session/FakeConnection.h"

#include "session/SessionText.h"
#include "session/inbound/LineDispatcher.h"
#include "session/inbound/NumericReplies.h"

#include <gtest/gtest.h>

namespace {

class ShowOnConnectOff {
public:
    ShowOnConnectOff() : was_(Preferences.GetShowOnConnect()) { Preferences.SetShowOnConnect(false); }
    ~ShowOnConnectOff() { Preferences.SetShowOnConnect(was_); }

private:
    bool was_;
};

TEST(NumericReplies, TheWelcomeHandsOnTheCommandsThenSendsTheJoinsThenItsWho)
{
    const ShowOnConnectOff showOnConnect;
    ScriptEventStub scripts;
    FakeConnection fake;
    fake.server.Commands = {"msg nickserv identify pw", "mode me_ +i"};
    fake.server.Channels = {"#a", "#b"};
    fake.session.Nick = "me";
    fake.session.Flags.Clear(SESSION_REGISTERED);
    fake.session.Flags.Set(SESSION_CONNECTING);
    fake.session.PrefixModes = "qaohv";
    fake.session.PrefixChars = "~&@%+";
    fake.session.ChanModeGroups = {{"b", "k", "l", "imnt"}};
    fake.Notify().Clear();
    fake.Queue().LagFlags().Set(LAG_PING_OUTSTANDING);
    fake.Notify().ExpectReplies({{"ann"}}, 1, FakeConnection::kNow + 60);
    // What the queue held as each command and the connect event came.
    std::vector<std::vector<std::string>> queuedAt;
    fake.onCommand = [&](const FakeConnection::Command&) {
        queuedAt.push_back(fake.Queue().Lines());
    };
    scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs&) {
        if (id == SE_CONNECT)
            queuedAt.push_back(fake.Queue().Lines());
    };

    NumericReplies::OnWelcome(FakeConnection::Message(":srv 001 me_ :Welcome to the net"), fake);

    EXPECT_EQ(fake.session.Nick, "me_");
    EXPECT_TRUE(fake.session.Flags.IsSet(SESSION_REGISTERED));
    EXPECT_FALSE(fake.session.Flags.IsSet(SESSION_CONNECTING));
    EXPECT_EQ(fake.session.PrefixModes, "");
    EXPECT_EQ(fake.session.PrefixChars, "");
    EXPECT_FALSE(fake.session.ChanModeGroups);
    EXPECT_FALSE(fake.Queue().LagFlags().IsSet(LAG_PING_OUTSTANDING));
    EXPECT_FALSE(fake.Notify().AwaitingReplies());
    EXPECT_TRUE(fake.Notify().Polling());

    ASSERT_EQ(fake.commands.size(), 2u);
    EXPECT_EQ(fake.commands[0].line, "msg nickserv identify pw");
    EXPECT_EQ(fake.commands[0].context, nullptr);
    EXPECT_EQ(fake.commands[1].line, "mode me_ +i");
    const std::vector<std::string> who = {"WHO me_"};
    // Nothing left before the welcome's lines were all queued.
    EXPECT_EQ(queuedAt, (std::vector<std::vector<std::string>>{who, who, who}));
    EXPECT_TRUE(fake.Queued().empty());
    EXPECT_EQ(fake.written, (std::vector<std::string>{"JOIN #a,#b", "WHO me_"}));
    ASSERT_EQ(fake.Who().Actions().size(), 1u);
    EXPECT_EQ(fake.Who().Actions().front().Kind, WHO_OWN_MASK);
    EXPECT_EQ(fake.Who().Actions().front().Target, "me_");
    EXPECT_EQ(fake.sink.calls, std::vector<std::string>{"status panels"});
}

TEST(NumericReplies, TheAutoJoinChannelsGoInAsFewJoinLinesAsFit)
{
    std::vector<std::string> many;
    std::vector<std::string> manyJoined;  // in their order, one per channel
    for (int i = 0; i < 200; ++i) {
        many.push_back("#channel-" + std::string(9, '0') + std::to_string(100 + i));
        manyJoined.push_back(many.back());
    }
    const struct {
        const char* name;
        std::vector<std::string> entries;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain channels share a line", {"#a", "#b", "#c"}, {"JOIN #a,#b,#c"}},
        {"keys pair with the channels that lead each line", {"#k1 key1", "#a", "#k2 key2", "#b"},
         {"JOIN #k1,#a key1", "JOIN #k2,#b key2"}},
        {"an entry naming several channels and keys", {"#a,#b k1,k2", "#c"}, {"JOIN #a,#b,#c k1,k2"}},
        {"blank entries and empty names are skipped", {"", "   ", "#a,,#b", " #c "}, {"JOIN #a,#b,#c"}},
        {"a channel too long for a line goes alone", {"#a", "#" + std::string(520, 'x'), "#b"},
         {"JOIN #a", "JOIN #" + std::string(520, 'x'), "JOIN #b"}},
        {"no channels, no line", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinLines(c.entries), c.lines);
    }

    // 200 channels of 22 bytes with their comma: 23 a line.
    const std::vector<std::string> lines = JoinLines(many);
    EXPECT_EQ(lines.size(), 9u);
    std::vector<std::string> joined;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size() + 2, 512u);
        ASSERT_EQ(line.rfind("JOIN ", 0), 0u);
        std::string_view names = std::string_view(line).substr(5);
        while (!names.empty()) {
            const std::size_t comma = std::min(names.find(','), names.size());
            joined.emplace_back(names.substr(0, comma));
            names.remove_prefix(std::min(comma + 1, names.size()));
        }
    }
    EXPECT_EQ(joined, manyJoined);
}

TEST(NumericReplies, AWelcomeWhoTheQueueRefusedWaitsForNoReply)
{
    const ShowOnConnectOff showOnConnect;
    FakeConnection fake;
    fake.FillQueue(0, SendLane::Automatic);
    NumericReplies::OnWelcome(FakeConnection::Message(":srv 001 me :Welcome"), fake);
    EXPECT_TRUE(fake.Who().Actions().empty());
    EXPECT_EQ(fake.sink.Count("The send queue is full: lines are dropped until it has room again"), 1);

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
    const struct {
        std::string line;
        bool connecting;
        std::vector<std::string> calls;
        std::vector<std::string> printed;
    } cases[] = {
        {":srv 433 * me :Nickname already in use", true, {"TryNextNick"}, {}},
        {":srv 433 me bob :Nickname already in use", false, {}, {"current|-|bob: Nickname already in use|Error"}},
        {":srv 437 * me :Nick/channel is temporarily unavailable", true, {"TryNextNick"},
         {"current|-|me: Nick/channel is temporarily unavailable|Error"}},
        {":srv 437 me bob :Nick/channel is temporarily unavailable", false, {},
         {"current|-|bob: Nick/channel is temporarily unavailable|Error"}},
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
        EXPECT_EQ(fake.session.Nick, "me");
    }
}

TEST(NumericReplies, APrefixAnnouncementSetsModesAndCharactersOrClearsBoth)
{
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
    const std::optional<Groups> before = Groups{"x", "", "", ""};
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
