// The send queue, the direct road, the lag check and message splitting.
#include "tests/session/ConnectionTestSupport.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/who/WhoQueue.h"
#include "tests/platform/socket/SocketTestPeer.h"

#include "lists/NotifyMgr.h"
#include "platform/Text.h"
#include "settings/Prefs.h"

#include <gtest/gtest.h>

namespace {

const std::string kRegistration = "NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n";

struct SendRig : ConnectionRig {
    SendRig() : listener(dispatcher) { listener.Listen(); }

    ServerConnection& Make(ServerConnection::Clock clock = {})
    {
        return ConnectionRig::Make(Settings("127.0.0.1", listener.Socket()->LocalPort()), ManualTimings(),
                                   std::move(clock));
    }
    bool Connect()
    {
        connection->Connect();
        return WaitUntil([&] { return !listener.accepted.empty() && Peer().received.size() >= kRegistration.size(); });
    }
    TestPeer& Peer() { return *listener.accepted.front(); }
    bool PeerReceived(const std::string& bytes)
    {
        return WaitUntil([&] { return Peer().received.size() >= bytes.size(); }) && Peer().received == bytes;
    }

    TestPeer listener;
};

TEST(SendQueue, OneLinePerTickAndTheTimerStopsAfterTheLast)
{
    SendRig rig;
    ServerConnection& connection = rig.Make();
    ASSERT_TRUE(rig.Connect());
    for (const char* line : {"JOIN #a", "JOIN #b", "PRIVMSG #a :hi"})
        connection.Queue().QueueLine(line);
    EXPECT_TRUE(connection.Queue().ThrottleTimer().isActive());

    std::string expected = kRegistration;
    for (const char* line : {"JOIN #a", "JOIN #b", "PRIVMSG #a :hi"}) {
        EXPECT_TRUE(connection.Queue().ThrottleTimer().isActive());
        connection.Queue().ThrottleTick();
        expected += std::string(line) + "\r\n";
        EXPECT_TRUE(rig.PeerReceived(expected)) << rig.Peer().received;
    }
    EXPECT_TRUE(connection.Queue().Lines().empty());
    EXPECT_FALSE(connection.Queue().ThrottleTimer().isActive());
}

TEST(SendQueue, ClearSendQueueDropsWhatWaits)
{
    SendRig rig;
    ServerConnection& connection = rig.Make();
    ASSERT_TRUE(rig.Connect());
    connection.Queue().QueueLine("JOIN #a");
    connection.Queue().QueueLine("JOIN #b");
    connection.ClearSendQueue();
    EXPECT_TRUE(connection.Queue().Lines().empty());
    EXPECT_FALSE(connection.Queue().ThrottleTimer().isActive());
    connection.Queue().ThrottleTick();
    connection.SendLineNow("MARK");
    EXPECT_TRUE(rig.PeerReceived(kRegistration + "MARK\r\n"));
}

TEST(SendQueue, LinesQueuedWhileDownFollowTheRegistration)
{
    SendRig rig;
    ServerConnection& connection = rig.Make();
    connection.Queue().QueueLine("JOIN #early");
    connection.Queue().QueueLine("PRIVMSG #early :first");
    // Not connected yet: the head line waits for the link.
    connection.Queue().ThrottleTick();
    EXPECT_EQ(connection.Queue().Lines().size(), 2u);
    EXPECT_FALSE(connection.SendLineNow("KICK #early x"));

    ASSERT_TRUE(rig.Connect());
    connection.Queue().ThrottleTick();
    connection.Queue().ThrottleTick();
    EXPECT_TRUE(rig.PeerReceived(kRegistration + "JOIN #early\r\nPRIVMSG #early :first\r\n"));
}

TEST(SendQueue, EveryLineIsCutAtItsFirstLineEnd)
{
    SendRig rig;
    ServerConnection& connection = rig.Make();
    ASSERT_TRUE(rig.Connect());
    connection.Queue().QueueLine("PRIVMSG #a :hi\r\nQUIT :injected");
    connection.Queue().QueueLine(std::string("NOTICE b :x\0QUIT", 16));
    connection.Queue().ThrottleTick();
    connection.Queue().ThrottleTick();
    connection.SendLineNow("KICK #a b :bye\nQUIT");
    EXPECT_TRUE(rig.PeerReceived(kRegistration + "PRIVMSG #a :hi\r\nNOTICE b :x\r\nKICK #a b :bye\r\n"));
}

TEST(SendQueue, IsBoundedWithOneErrorLineUntilThereIsRoom)
{
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
    for (std::size_t i = 0; i < SendQueue::kMaxQueuedLines + 5; ++i)
        connection.Queue().QueueLine("NOTICE x :" + std::to_string(i));
    EXPECT_EQ(connection.Queue().Lines().size(), SendQueue::kMaxQueuedLines);
    EXPECT_EQ(connection.Queue().Lines().back(), "NOTICE x :1999");
    ASSERT_EQ(rig.sink.lines.size(), 1u);
    EXPECT_EQ(rig.sink.lines[0].kind, EvError);

    // Room again: the next overflow says so again.
    connection.Queue().TakeFront();
    connection.Queue().ThrottleTick();
    connection.Queue().QueueLine("NOTICE x :fits");
    connection.Queue().QueueLine("NOTICE x :dropped");
    EXPECT_EQ(connection.Queue().Lines().back(), "NOTICE x :fits");
    EXPECT_EQ(rig.sink.lines.size(), 2u);
}

TEST(SendQueue, ARefusedLineLeavesNoAnswerExpected)
{
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
    for (std::size_t i = 0; i < SendQueue::kMaxQueuedLines; ++i)
        ASSERT_TRUE(connection.Queue().QueueLine("NOTICE x :" + std::to_string(i)));
    EXPECT_FALSE(connection.Queue().QueueLine("NOTICE x :refused"));

    connection.Who().WhoForDns("a");
    connection.Who().WhoForIgnore("b", 7);
    connection.Who().WhoForWhois("c");
    connection.Who().WhoForQuery("d");
    EXPECT_TRUE(connection.Who().Actions().empty()) << "no WHO went out";

    NotifyMgr list;
    list.AddNick("alice");
    connection.Notify().Registered();
    list.SendIson(connection.Notify(), 0, 30, [&](const std::string& line) { return connection.Queue().QueueLine(line); });
    EXPECT_FALSE(connection.Notify().AwaitingReplies()) << "no ISON went out";

    connection.ClearSendQueue();
    connection.Who().WhoForDns("a");
    list.SendIson(connection.Notify(), 0, 30, [&](const std::string& line) { return connection.Queue().QueueLine(line); });
    EXPECT_EQ(connection.Who().Actions().size(), 1u);
    EXPECT_TRUE(connection.Notify().AwaitingReplies());
    EXPECT_EQ(connection.Queue().Lines(), (std::deque<std::string>{"WHO a", "ISON alice"}));
}

TEST(SendQueue, AtMostFiveCtcpRepliesWait)
{
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
    connection.Queue().QueueLine("PRIVMSG #a :first");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(connection.Queue().QueueCtcpReply("NOTICE x :" + std::to_string(i)), i < 5) << i;
    connection.Queue().QueueLine("PRIVMSG #a :mine");
    EXPECT_EQ(connection.Queue().Lines().size(), 7u);

    // One reply leaves: one more may wait.
    connection.Queue().TakeFront();
    EXPECT_FALSE(connection.Queue().QueueCtcpReply("NOTICE x :still five"));
    connection.Queue().TakeFront();
    EXPECT_TRUE(connection.Queue().QueueCtcpReply("NOTICE x :fits"));
    EXPECT_FALSE(connection.Queue().QueueCtcpReply("NOTICE x :not"));
    connection.ClearSendQueue();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(connection.Queue().QueueCtcpReply("NOTICE x :again"));
}

TEST(LagCheck, PingThenRisingLagThenPong)
{
    const bool lagMeter = Preferences.GetUseLagMeter();
    std::time_t now = 1000;
    SendRig rig;
    ServerConnection& connection = rig.Make([&] { return now; });
    connection.Queue().LagTimer().stop();
    ASSERT_TRUE(rig.Connect());

    Preferences.SetUseLagMeter(true);
    connection.Queue().LagTick();
    EXPECT_TRUE(rig.PeerReceived(kRegistration)) << "nothing before the welcome";

    connection.Session().Flags.Set(SESSION_REGISTERED);
    Preferences.SetUseLagMeter(false);
    connection.Queue().LagTick();
    Preferences.SetUseLagMeter(true);
    connection.Queue().LagTick();
    EXPECT_TRUE(rig.PeerReceived(kRegistration + "PING LAG1000\r\n"));
    connection.Queue().LagTick();
    connection.Queue().LagTick();
    EXPECT_EQ(connection.Session().Lag, 20);

    // Any PONG ends the measurement, silently.
    now = 1004;
    rig.Peer().SendNow(":irc.test PONG irc.test :whatever\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !connection.Queue().LagFlags().IsSet(LAG_PING_OUTSTANDING); }));
    EXPECT_EQ(connection.Session().Lag, 4);
    EXPECT_TRUE(rig.sink.lines.size() == 1) << "only the connecting line";

    // A PONG nobody waits for is shown, unless a script takes it.
    rig.Peer().SendNow(":irc.test PONG irc.test :mine\r\n");
    ASSERT_TRUE(rig.WaitPrinted("Received PING reply from the server"));
    EXPECT_EQ(rig.sink.Find("Received PING reply from the server")->kind, EvInfo);
    {
        ScriptEventStub scripts;
        scripts.results[SE_PONG] = 0;
        rig.Peer().SendNow(":irc.test PONG irc.test :again\r\nEND\r\n");
        ASSERT_TRUE(WaitUntil([&] { return rig.sink.SawRaw("END"); }));
        EXPECT_EQ(scripts.TextsOf(SE_PONG), std::vector<std::vector<std::string>>{{"irc.test"}});
    }
    EXPECT_EQ(rig.sink.Count("Received PING reply from the server"), 1);
    Preferences.SetUseLagMeter(lagMeter);
}

TEST(SendPrivmsg, SplitsIntoPiecesThatFitTheRelayedLine)
{
    struct Case {
        const char* name;
        std::string target;
        std::size_t ownMask;
        std::string text;
        std::vector<std::size_t> pieces;
    };
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    for (int i = 0; i < 200; ++i)
        euros += euro;
    const Case cases[] = {
        {"own mask known", "#target8", 40, std::string(1000, 'a'), {450, 450, 100}},
        {"own mask not yet known", "#target8", 0, std::string(500, 'a'), {490, 10}},
        {"empty text still sends one line", "#target8", 40, "", {0}},
        {"a huge mask keeps a floor", std::string(300, 't'), 300, std::string(130, 'a'), {64, 64, 2}},
        {"no piece ends inside a character", "#target09", 40, euros, {447, 153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig rig;
        ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
        connection.Session().OwnMask = std::string(c.ownMask, 'm');
        connection.Queue().SendPrivmsg(c.target, c.text);
        const std::string head = "PRIVMSG " + c.target + " :";
        std::vector<std::size_t> pieces;
        std::string joined;
        for (const std::string& line : connection.Queue().Lines()) {
            ASSERT_EQ(line.rfind(head, 0), 0u);
            const std::string piece = line.substr(head.size());
            EXPECT_TRUE(IsValidUtf8(piece));
            pieces.push_back(piece.size());
            joined += piece;
        }
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(joined, c.text);
    }
}

TEST(LocalAddressText, IsTheLocalAddressAsOneNumber)
{
    SendRig rig;
    ServerConnection& connection = rig.Make();
    EXPECT_EQ(connection.LocalAddressText(), "4294967295") << "no local address yet";
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(connection.LocalAddressText(), "2130706433");
}

}  // namespace
