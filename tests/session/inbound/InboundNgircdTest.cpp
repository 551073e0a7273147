// Received lines and commands against a real server, with two connections:
// alice (A) and bob (B).
#include "tests/session/LineTestRig.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Server.h"
#include "tests/session/NgircdClient.h"

#include "lists/IgnoreMgr.h"
#include "lists/NotifyMgr.h"
#include "settings/Prefs.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using Client = NgircdClient<HeadlessHost>;

// A server with alice (A) and bob (B) registered on it.
class InboundNgircdPair : public testing::Test {
protected:
    // The members below are built before SetUp runs, so the server has been started and both
    // clients have tried to register by now. A fatal failure here makes googletest skip the test
    // body, so the tests can use a and b without checking them again.
    void SetUp() override { ASSERT_TRUE(started && a.registered && b.registered) << server.Output(); }

    // The order of these members matters: they are initialised from top to bottom, so Start() has
    // run before the clients are made, and destroyed from bottom to top, so the clients go before
    // their server.
    NgircdServer server;
    bool started = server.Start();
    Client a{server, "alice"};
    Client b{server, "bob"};
};

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

TEST(InboundNgircd, TheWelcomeBurstPrintsOnlyItsLines)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    Client a(server, "alice", SRV_SHOW_MOTD);
    ASSERT_TRUE(a.registered);
    // The mode command waits for the end of the MOTD so that its line is sure to be the last one
    // printed, as the list below expects.
    ASSERT_TRUE(a.WaitPrinted("server|-|End of MOTD command|MOTD"));
    a.Run("mode alice +iw");
    ASSERT_TRUE(a.WaitPrinted("server|-|alice sets user mode(s) invisible, receive wallops|Info"));

    // Each entry is matched as a prefix. Some stop before text that can change between runs or
    // servers, such as the port after the address or the version after ngircd-; those that end in
    // Normal, MOTD or Info are whole lines.
    const std::vector<std::string> starts = {
        "server|-|Connecting to 127.0.0.1:",
        "current|-|Welcome to the Internet Relay Network alice!~vuser@127.0.0.1|Normal",
        "current|-|Your host is irc.test.invalid, running version ngircd-",
        "current|-|This server has been started ",
        "current|-|irc.test.invalid ngircd-",
        "current|-|RFC2812 IRCD=ngIRCd ",
        "current|-|CHANNELLEN=50 NICKLEN=30 ",
        "current|-|There are 1 users and 0 services on 1 servers|Normal",
        "current|-|1 channels formed|Normal",
        "current|-|I have 1 users, 0 services and 0 servers|Normal",
        "current|-|1 1 Current local users: 1, Max: 1|Normal",
        "current|-|1 1 Current global users: 1, Max: 1|Normal",
        "server|-|- irc.test.invalid message of the day|MOTD",
        "server|-|- velko test|MOTD",
        "server|-|End of MOTD command|MOTD",
        "server|-|alice sets user mode(s) invisible, receive wallops|Info",
    };
    std::vector<std::string> printed;
    for (const RecordingSink::Line& l : a.rig.sink.lines)
        printed.push_back(Show(l));
    // Checked first because the loop indexes printed by the size of starts; it also turns an extra
    // line into a failure.
    ASSERT_EQ(printed.size(), starts.size()) << ::testing::PrintToString(printed);
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_TRUE(StartsWith(printed[i], starts[i])) << printed[i];
    EXPECT_EQ(a.rig.connection->Session().OwnMask, "alice!~vuser@127.0.0.1");
    // Modes is the number from the server's MODES= announcement, not alice's user modes set above.
    EXPECT_EQ(a.rig.connection->Session().Modes, 5);
    EXPECT_EQ(a.rig.connection->Session().ChanTypes, "#&+");
    // Looked up by the socket's local port. The end of the MOTD calls EndIdentRegistration, so
    // this has to come after the wait for it.
    EXPECT_EQ(a.rig.identd.FindUser(a.rig.connection->GetSocket()->LocalPort()), "");
}

TEST_F(InboundNgircdPair, WhoisAwayListIsonAndUnknownCommands)
{
    ScriptEventStub scripts;
    b.Run("join #t");
    ASSERT_TRUE(b.WaitCalled("#t NamesEnd"));
    // Drops what alice recorded so far, so that the count of four below covers the WHOIS answer
    // alone.
    a.Forget();

    a.Run("whois bob");
    // 318 ends a WHOIS answer and prints nothing itself; once it is here, the lines before it have
    // arrived.
    ASSERT_TRUE(a.WaitRaw(" 318 alice bob "));
    std::vector<std::string> whois;
    for (const RecordingSink::Line& l : a.rig.sink.lines)
        whois.push_back(Show(l));
    ASSERT_EQ(whois.size(), 4u) << ::testing::PrintToString(whois);
    EXPECT_EQ(whois[0], "current|-|bob is ~vuser@127.0.0.1 Velko Test|Whois");
    // The expected text borrows everything after the last space from the line itself, which leaves
    // the version open while the rest must match. With no space at all, npos + 1 wraps to 0 and
    // the whole line is borrowed, so the comparison fails.
    EXPECT_EQ(whois[1], "current|-|bob is using irc.test.invalid ngIRCd " + whois[1].substr(whois[1].rfind(' ') + 1));
    EXPECT_EQ(whois[2], "current|-|bob is on @#t|Whois");
    // bob's idle time is whatever passed since he joined: "0 secs", "1 sec", ...
    EXPECT_TRUE(std::regex_search(whois[3], std::regex("^current\\|-\\|bob has been idle \\d+ secs?, signed on ")))
        << whois[3];

    a.Run("away gone fishing");
    ASSERT_TRUE(a.WaitPrinted("current|-|You have been marked as being away|Info"));
    EXPECT_TRUE(a.rig.connection->Session().Flags.IsSet(SESSION_AWAY));
    a.Run("away");
    ASSERT_TRUE(a.WaitPrinted("current|-|You are no longer marked as being away|Info"));
    EXPECT_FALSE(a.rig.connection->Session().Flags.IsSet(SESSION_AWAY));

    RecordingChanList list;
    a.rig.sink.chanList = &list;
    a.Run("list");
    ASSERT_TRUE(WaitUntil([&] { return !list.calls.empty() && list.calls.back() == "end"; }));
    EXPECT_EQ(list.calls.front(), "begin");
    EXPECT_NE(std::find(list.calls.begin(), list.calls.end(), "entry #t 1 "), list.calls.end())
        << ::testing::PrintToString(list.calls);

    // Preferences outlives the test, so the notify list is emptied before use and again
    // afterwards.
    Preferences.GetNotify().Clear();
    Preferences.GetNotify().AddNick("bob");
    Preferences.GetNotify().AddNick("nobody");
    a.Run("quote ISON bob nobody");
    ASSERT_TRUE(a.WaitRaw(" 303 alice :bob"));
    // The reply names only who is online, so the nick "nobody" causes neither an entry here nor a
    // script event.
    EXPECT_EQ(a.rig.connection->Notify().OnlineNicks(), std::vector<std::string>{"bob"});
    EXPECT_EQ(scripts.TextsOf(SE_NOTIFY), (std::vector<std::vector<std::string>>{{"bob", "on"}}));
    Preferences.GetNotify().Clear();

    a.Run("knock #x");
    EXPECT_TRUE(a.WaitPrinted("current|-|KNOCK: Unknown command|Error"));
}

TEST_F(InboundNgircdPair, AnotherUsersMessagesAndChannelEventsReachTheTargets)
{
    a.Run("join #t");
    ASSERT_TRUE(a.WaitCalled("#t NamesEnd"));
    // The kick below names no channel and takes it from this window.
    ChannelTarget* channel = a.rig.connection->Windows().FindChanWin("#t");
    ASSERT_NE(channel, nullptr);
    const std::string bobMask = "bob!~vuser@127.0.0.1";

    b.Run("join #t");
    EXPECT_TRUE(a.WaitCalled("#t UserJoined " + bobMask));

    b.Run("msg alice hello alice");
    EXPECT_TRUE(a.WaitPrinted("query bob|bob|hello alice|Message"));
    EXPECT_TRUE(a.rig.sink.Called("new query bob"));
    EXPECT_TRUE(a.rig.sink.Called("attention"));

    // The message above opened a query for bob, so this notice lands there; without one it would
    // go to the current window.
    b.Run("notice alice psst");
    EXPECT_TRUE(a.WaitPrinted("query bob|bob|psst|Notice|ns"));

    b.Run("quote TOPIC #t :fresh topic");
    EXPECT_TRUE(a.WaitCalled("#t SetTopic fresh topic"));
    EXPECT_TRUE(a.WaitPrinted("#t|-|bob has set the topic to \"fresh topic\"|Topic"));

    b.Run("nick bobby");
    EXPECT_TRUE(a.WaitCalled("#t NickChanged bob bobby"));
    EXPECT_TRUE(a.rig.sink.Called("query bob NickChanged bob bobby"));
    const std::string bobbyMask = "bobby!~vuser@127.0.0.1";

    a.Run("kick bobby out you go", channel);
    EXPECT_TRUE(a.WaitCalled("#t Kicked alice!~vuser@127.0.0.1 bobby [out you go]"));
    // A /join of a channel it is still in would send nothing.
    ASSERT_TRUE(b.WaitCalled("#t Kicked alice!~vuser@127.0.0.1 bobby [out you go]"));

    b.Run("join #t");
    ASSERT_TRUE(a.WaitCalled("#t UserJoined " + bobbyMask));
    b.Run("quote PART #t :see you");
    EXPECT_TRUE(a.WaitCalled("#t UserLeft " + bobbyMask + " [see you]"));

    b.Run("join #t");
    // A plain WaitCalled would return at once on the record of bobby's first rejoin, before this
    // one has arrived. Counting to two waits for the second; the very first join was recorded
    // under bob's old mask and does not count.
    ASSERT_TRUE(WaitUntil([&] {
        return std::count(a.rig.sink.calls.begin(), a.rig.sink.calls.end(), "#t UserJoined " + bobbyMask) == 2;
    }));
    b.Run("quit for now");
    // The server quotes the reason.
    EXPECT_TRUE(a.WaitCalled("#t UserQuit " + bobbyMask + " [\"for now\"]"));
}

TEST_F(InboundNgircdPair, ModeOfAChannelWithoutAWindowIsNoUserMode)
{
    b.Run("join #t");
    ASSERT_TRUE(b.WaitCalled("#t NamesEnd"));
    // alice is on #t, but no window was made for it.
    a.rig.connection->Windows().SetHost(nullptr);
    a.Run("join #t");
    // With no window there is no NamesEnd call to wait for, so the raw 366, the end of the names
    // list, tells that the join is done.
    ASSERT_TRUE(a.WaitRaw(" 366 alice #t "));
    ASSERT_EQ(a.rig.connection->Windows().FindChanWin("#t"), nullptr);
    a.Forget();

    // A mode line with +o alice could be mistaken for alice's own user mode o. It has to be shown
    // as a channel mode, in the server window since #t has none.
    b.Run("mode #t +o alice");
    ASSERT_TRUE(a.WaitPrinted("server|-|bob sets mode #t +o alice|Mode"));
    a.Run("mode alice +i");
    ASSERT_TRUE(a.WaitPrinted("server|-|alice sets user mode(s) invisible|Info"));
    for (const RecordingSink::Line& l : a.rig.sink.lines)
        EXPECT_EQ(l.text.find("operator"), std::string::npos) << Show(l);
}

TEST(InboundNgircd, ACtcpFloodNeverHoldsUpTheUsersMessage)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    Client a(server, "alice");
    ASSERT_TRUE(a.registered);
    RawIrcClient flooder;
    ASSERT_TRUE(flooder.Connect(server.Port()) && flooder.Register("flooder"));
    ASSERT_TRUE(flooder.WaitFor("MOTD")) << "the end of the welcome burst";
    // The queue moves only when the test says so, from a whole allowance.
    ServerConnection& connection = *a.rig.connection;
    // An interval this long keeps the timer from firing during the test; otherwise a tick could
    // send queued replies and change the counts below.
    connection.Queue().ThrottleTimer().setInterval(3600000);
    for (int i = 0; i < SendQueue::kBurstLines; ++i)
        connection.Queue().ThrottleTick();

    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(flooder.Send("PRIVMSG alice :\x01VERSION\x01"));
    ASSERT_TRUE(WaitUntil([&] { return a.rig.sink.Count("Received CTCP VERSION from flooder") == 50; }))
        << "every request is still shown";
    ASSERT_TRUE(WaitUntil([&] { return connection.GetSocket()->Unsent() == 0; }));
    // A burst of replies left at once, but for a line kept for the user; a
    // few more wait, the rest were refused.
    for (int i = 0; i < SendQueue::kBurstLines - SendQueue::kUserReserve; ++i) {
        const std::optional<std::string> line = flooder.ReadLine();
        ASSERT_TRUE(line && line->find(" NOTICE flooder :\x01VERSION ") != std::string::npos) << i;
    }
    EXPECT_EQ(connection.Queue().Lines().size(), SendQueue::kMaxQueuedCtcpReplies);

    // The user's message takes the line kept back from the replies. It leaves without a tick and
    // ahead of those already queued, whose number stays the same.
    a.Run("msg flooder hello there");
    ASSERT_TRUE(WaitUntil([&] { return connection.GetSocket()->Unsent() == 0; }));
    const std::optional<std::string> line = flooder.ReadLine();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(" PRIVMSG flooder :hello there"), std::string::npos) << "the next line out, at once";
    EXPECT_EQ(connection.Queue().Lines().size(), SendQueue::kMaxQueuedCtcpReplies);
}

TEST_F(InboundNgircdPair, IgnoreOfANickAddsItsMaskOnce)
{
    IgnoreMgr& ignore = Preferences.GetIgnore();
    ignore.Clear();
    a.Run("ignore bob");
    // The command gives only a nick, so the mask is known once WHO has answered; 315 ends that
    // answer.
    ASSERT_TRUE(a.WaitRaw(" 315 alice bob "));
    ASSERT_EQ(ignore.Count(), 1u);
    EXPECT_EQ(ignore.Get(0)->Mask, "*!*vuser@127.0.0.*");
    EXPECT_EQ(ignore.Get(0)->Events.Value(), 0x1FFu);
    ignore.Clear();
}

}  // namespace
