// The send queue, the direct road, the lag check and message splitting.
#include "tests/session/ConnectionTestSupport.h"
#include "tests/session/ModelTestSupport.h"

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

// These are the exact bytes a link sends first. Their length is the offset at which Received
// starts, so a change in the registration lines has to be repeated here.
const std::string kRegistration = "NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n";

// What the peer received after the registration, one line per entry.
std::string Wire(std::initializer_list<std::string> lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// A connection on a real local socket with the test at the other end. Its timings are manual, so
// the throttle advances when a test calls ThrottleTick, and the expected wire contents do not
// depend on real time.
struct SendRig : ConnectionRig {
    // The base is built before the members, so the dispatcher and the sink exist when the listener
    // and the host take them.
    SendRig() : listener(dispatcher), host(sink) { listener.Listen(); }

    // Hides the base's Make to fill in the listener's port, which is known once it listens, and to
    // attach the host that supplies the windows.
    ServerConnection& Make(ServerConnection::Clock clock = {})
    {
        ConnectionRig::Make(Settings("127.0.0.1", listener.Socket()->LocalPort()), ManualTimings(), std::move(clock));
        connection->Windows().SetHost(&host);
        return *connection;
    }
    bool Connect()
    {
        // The count taken before connecting tells a new link from the previous one, so the call
        // also works for a reconnect. Waiting for the whole registration keeps its bytes out of
        // what Received returns later.
        const std::size_t peers = listener.accepted.size();
        connection->Connect();
        return WaitUntil(
            [&] { return listener.accepted.size() > peers && Peer().received.size() >= kRegistration.size(); });
    }
    // The newest link's peer.
    TestPeer& Peer() { return *listener.accepted.back(); }
    // substr throws when the start lies past the end, so the offset is limited to what has
    // arrived. Until the registration is complete the result is empty.
    std::string Received() { return Peer().received.substr(std::min(kRegistration.size(), Peer().received.size())); }
    // Until the peer has as many bytes after the registration; true when they are these.
    bool PeerReceived(const std::string& bytes)
    {
        // The length ends the wait and the comparison decides, so wrong order or extra bytes give
        // false. The text is everything since the registration, not just the newest lines.
        return WaitUntil([&] { return Received().size() >= bytes.size(); }) && Received() == bytes;
    }
    // The server's welcome and the WHO it brings on the wire.
    bool Welcome()
    {
        // The nick in the welcome becomes the session's, so the WHO asks for "me" although the
        // link registered as "velkotest". That WHO uses one line of the throttle's allowance.
        Peer().SendNow(":srv 001 me :Welcome\r\n");
        return PeerReceived(Wire({"WHO me"}));
    }
    // Uses up the throttle's allowance with lines of the user's.
    void Spend()
    {
        // Relies on lines leaving at once, so the link must have been welcomed. Right after
        // Welcome four of the five lines are left, which is why the expected wires below show four
        // PINGs.
        while (connection->Queue().Allowance() > 0)
            connection->Queue().QueueLine("PING :spent");
    }
    // What the connection printed about lines it did not send.
    std::vector<std::string> NotSent() const
    {
        std::vector<std::string> lines;
        // Matching "not sent" covers both "1 line was" and "2 lines were". An entry starts with
        // the window it was printed in, so the result also shows where the count went.
        for (const std::string& entry : sink.log)
            if (entry.find("not sent") != std::string::npos)
                lines.push_back(entry);
        return lines;
    }

    TestPeer listener;
    HeadlessHost host;
};

std::string Resume()
{
    // The literal is split after \x01 because the "D" of DCC would be read as part of the hex
    // number.
    return ":bob!b@bob.host PRIVMSG me :\x01" "DCC RESUME file.ext 5000 1024\x01\r\n";
}

// One server link through the queue's cases: what reaches the wire, what
// is printed about lines that did not, and what still waits.
TEST(SendQueue, LanesAndThrottleOnALink)
{
    // A case plays its steps on a fresh link. The fields after "play" describe the state at its
    // end: all bytes on the wire, the printed counts of unsent lines (none by default) and the
    // number of lines still queued.
    struct Case {
        const char* name;
        std::function<void(SendRig&, ServerConnection&)> play;
        std::string wire;  // after the registration
        std::vector<std::string> notSent = {};
        std::size_t waiting = 0;
    };
    const auto typed = [](ServerConnection& connection, int count) {
        for (int i = 1; i <= count; ++i)
            connection.Queue().QueueLine("PRIVMSG #a :line " + std::to_string(i));
    };
    const Case cases[] = {
        {"a quiet link sends a burst at once, then a line a tick",
         [&](SendRig& rig, ServerConnection& connection) {
             ASSERT_TRUE(rig.Welcome());
             // Gives back the one line that the WHO used, so the burst starts with the full
             // allowance of five.
             connection.Queue().ThrottleTick();
             typed(connection, 7);
             EXPECT_TRUE(rig.PeerReceived(Wire({"WHO me", "PRIVMSG #a :line 1", "PRIVMSG #a :line 2",
                                                "PRIVMSG #a :line 3", "PRIVMSG #a :line 4", "PRIVMSG #a :line 5"})));
             EXPECT_EQ(connection.Queue().Lines().size(), 2u);
             connection.Queue().ThrottleTick();
             connection.Queue().ThrottleTick();
             // Quiet again once the allowance is whole.
             for (int i = 0; i < SendQueue::kBurstLines; ++i) {
                 // With nothing waiting the ticks fill the allowance from zero. The timer must run
                 // until the last of them and then stop, so that a quiet link costs no wakeups.
                 EXPECT_TRUE(connection.Queue().ThrottleTimer().isActive());
                 connection.Queue().ThrottleTick();
             }
             EXPECT_FALSE(connection.Queue().ThrottleTimer().isActive());
         },
         Wire({"WHO me", "PRIVMSG #a :line 1", "PRIVMSG #a :line 2", "PRIVMSG #a :line 3", "PRIVMSG #a :line 4",
               "PRIVMSG #a :line 5", "PRIVMSG #a :line 6", "PRIVMSG #a :line 7"})},
        {"a typed line leaves at once while 200 MODE queries wait",
         [](SendRig& rig, ServerConnection& connection) {
             ASSERT_TRUE(rig.Welcome());
             connection.Queue().ThrottleTick();
             // With five lines allowed, four queries leave and the last place stays free for the
             // user, so 196 wait.
             for (int i = 0; i < 200; ++i)
                 connection.Queue().QueueAutomatic("MODE #c" + std::to_string(i));
             connection.ExecuteCommand(nullptr, "MSG bob typed");
             EXPECT_TRUE(rig.PeerReceived(
                 Wire({"WHO me", "MODE #c0", "MODE #c1", "MODE #c2", "MODE #c3", "PRIVMSG bob :typed"})))
                 << "Velko's own lines left it the last line of the allowance";
             // The typed line took the allowance to zero. The first tick makes it one, which is
             // kept for the user; the second makes it two and lets MODE #c4 go. That leaves 195
             // waiting.
             connection.Queue().ThrottleTick();
             connection.Queue().ThrottleTick();
         },
         Wire({"WHO me", "MODE #c0", "MODE #c1", "MODE #c2", "MODE #c3", "PRIVMSG bob :typed", "MODE #c4"}), {},
         195},
        {"before the welcome only the NICK and QUIT of a registering link leave",
         [](SendRig& rig, ServerConnection& connection) {
             // Both lanes hold their lines until the welcome. When it comes the user's lane
             // empties first, in order, then Velko's own, with the WHO last because the welcome
             // itself queued it.
             connection.Queue().QueueLine("PRIVMSG #a :early");
             connection.Queue().QueueAutomatic("ISON bob");
             connection.Queue().QueueLine("NICK other");
             connection.Queue().ThrottleTick();
             EXPECT_TRUE(rig.PeerReceived(Wire({"NICK other"})));
             // Without this flag the link no longer counts as registering, so the same kind of
             // line that passed a moment ago has to wait.
             connection.Session().Flags.Clear(SESSION_CONNECTING);
             connection.Queue().QueueLine("NICK third");
             // Nothing can be waited for when nothing should arrive, so the loop runs a short
             // while to give a wrongly sent line time to show up.
             RunEventLoopFor(20);
             EXPECT_EQ(rig.Received(), Wire({"NICK other"})) << "a link not registering waits for its welcome";
             rig.Peer().SendNow(":srv 001 other :Welcome\r\n");
         },
         Wire({"NICK other", "PRIVMSG #a :early", "NICK third", "ISON bob", "WHO other"})},
        {"at a link's end its lines are dropped and the user's counted where they were said",
         [](SendRig& rig, ServerConnection& connection) {
             ASSERT_TRUE(rig.Welcome());
             // With the allowance used up the following lines have to wait, so they are still in
             // the queue when the link closes.
             rig.Spend();
             RecordingChannel& channel = rig.host.OpenChannel(connection, "#a");
             RecordingQuery& query = rig.host.OpenQuery(connection, "bob");
             connection.ExecuteCommand(&channel, "MSG #a one");
             connection.ExecuteCommand(&channel, "ME waves");
             connection.ExecuteCommand(&query, "MSG bob three");
             connection.ExecuteCommand(nullptr, "JOIN #b");
             // Velko's own line is dropped too, but no window reports it; the counts below cover
             // the user's lines alone.
             connection.Queue().QueueAutomatic("WHO #a");
             rig.Peer().DeleteSocket();
             ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));
             // The next link gets none of them.
             ASSERT_TRUE(rig.Connect());
             ASSERT_TRUE(rig.Welcome());
         },
         Wire({"WHO me"}),
         {"#a: 2 lines were not sent: the link closed", "query bob: 1 line was not sent: the link closed",
          "server: 1 line was not sent: the link closed"}},
        {"a RESUME flood gets one ACCEPT, behind the user's line",
         [](SendRig& rig, ServerConnection& connection) {
             RecordingDccOffers engine;
             engine.resumeNick = "bob";
             engine.resumePort = 5000;
             ASSERT_TRUE(rig.Welcome());
             rig.Spend();
             std::string flood;
             for (int i = 0; i < 200; ++i)
                 flood += Resume();
             // The END line comes after the whole flood, so seeing it means that all 200 requests
             // have been handled.
             rig.Peer().SendNow(flood + "END\r\n");
             ASSERT_TRUE(WaitUntil([&] { return rig.sink.SawRaw("END"); }));
             connection.ExecuteCommand(nullptr, "MSG bob typed");
             // The first tick goes to the typed line. The second leaves the allowance at one, kept
             // for the user, and the third makes it two, so the ACCEPT may leave.
             connection.Queue().ThrottleTick();
             connection.Queue().ThrottleTick();
             connection.Queue().ThrottleTick();
             EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "resume bob 5000 1024"), 1);
         },
         Wire({"WHO me", "PING :spent", "PING :spent", "PING :spent", "PING :spent", "PRIVMSG bob :typed",
               "PRIVMSG bob :\x01" "DCC ACCEPT file.ext 5000 1024\x01"})},
        {"Velko's own lines keep a floor under a steady user stream",
         [](SendRig& rig, ServerConnection& connection) {
             ASSERT_TRUE(rig.Welcome());
             rig.Spend();
             connection.Queue().QueueCtcpReply("NOTICE bob :\x01VERSION v\x01");
             for (int i = 1; i <= 6; ++i) {
                 connection.Queue().QueueLine("PRIVMSG #a :line " + std::to_string(i));
                 connection.Queue().ThrottleTick();
             }
         },
         Wire({"WHO me", "PING :spent", "PING :spent", "PING :spent", "PING :spent", "PRIVMSG #a :line 1",
               "PRIVMSG #a :line 2", "PRIVMSG #a :line 3", "NOTICE bob :\x01VERSION v\x01", "PRIVMSG #a :line 4",
               "PRIVMSG #a :line 5"}),
         {}, 1},
        {"past their bound Velko's information queries are skipped, silently, behind its other lines",
         [](SendRig& rig, ServerConnection& connection) {
             ASSERT_TRUE(rig.Welcome());
             connection.Queue().ThrottleTick();
             int taken = 0;
             // Of 450 queries four leave within the allowance and 400 wait; the other 46 are
             // refused, which the caller sees by the result.
             for (int i = 0; i < 450; ++i)
                 taken += connection.Queue().QueueQuery("MODE #c" + std::to_string(i)) ? 1 : 0;
             EXPECT_EQ(taken, 404) << "four left at once, 400 wait";
             // The reply was queued last but goes out on the first tick, ahead of the 400 queries.
             // The second tick sends one of them and leaves 399.
             connection.Queue().QueueCtcpReply("NOTICE bob :\x01VERSION v\x01");
             connection.Queue().ThrottleTick();
             connection.Queue().ThrottleTick();
             EXPECT_FALSE(rig.sink.Printed("The send queue is full: lines are dropped until it has room again"));
         },
         Wire({"WHO me", "MODE #c0", "MODE #c1", "MODE #c2", "MODE #c3", "NOTICE bob :\x01VERSION v\x01",
               "MODE #c4"}),
         {}, 399},
        {"a /QUIT leaves at once, and what the user's lane held is told",
         [](SendRig& rig, ServerConnection& connection) {
             ASSERT_TRUE(rig.Welcome());
             rig.Spend();
             RecordingChannel& channel = rig.host.OpenChannel(connection, "#a");
             connection.ExecuteCommand(&channel, "MSG #a one");
             connection.ExecuteCommand(&channel, "MSG #a two");
             connection.Queue().QueueAutomatic("MODE #a");
             // QUIT passes both the spent throttle and the lines waiting before it. The two
             // messages are then counted in their channel, while the MODE goes without a word.
             connection.ExecuteCommand(&channel, "QUIT bye");
         },
         Wire({"WHO me", "PING :spent", "PING :spent", "PING :spent", "PING :spent", "QUIT :bye"}),
         {"#a: 2 lines were not sent: the link closed"}},
        {"the auto-join leaves as registration does, past a spent throttle",
         [](SendRig& rig, ServerConnection& connection) {
             // JOIN matches keys to channels by position, so the channels with keys must come
             // first: "#a" moves behind "#k2" and the keys still fit.
             connection.EditServer().Channels = {"#k1 key1", "#a", "#k2 key2"};
             ASSERT_TRUE(rig.Welcome());
             rig.Spend();
             rig.Peer().SendNow(":srv 376 me :End of MOTD command\r\n");
             ASSERT_TRUE(WaitUntil([&] { return rig.Received().find("JOIN") != std::string::npos; }));
             // One tick is enough for this line, so the JOIN that went past the throttle left no
             // debt in the allowance.
             connection.ExecuteCommand(nullptr, "MSG bob typed");
             connection.Queue().ThrottleTick();
         },
         Wire({"WHO me", "PING :spent", "PING :spent", "PING :spent", "PING :spent", "JOIN #k1,#k2,#a key1,key2",
               "PRIVMSG bob :typed"})},
    };
    // A failed ASSERT inside "play" returns from the lambda alone, so the checks after it still
    // run for that case and the loop goes on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendRig rig;
        ServerConnection& connection = rig.Make();
        ASSERT_TRUE(rig.Connect());
        c.play(rig, connection);
        EXPECT_TRUE(rig.PeerReceived(c.wire)) << rig.Received();
        EXPECT_EQ(rig.NotSent(), c.notSent);
        EXPECT_EQ(connection.Queue().Lines().size(), c.waiting);
    }
}

TEST(SendQueue, ClearSendQueueDropsWhatWaits)
{
    SendRig rig;
    ServerConnection& connection = rig.Make();
    ASSERT_TRUE(rig.Connect());
    // The link is not welcomed yet, so both lines stay in the queue until it is cleared. Unlike
    // lines lost with a link, cleared ones are not reported.
    connection.Queue().QueueLine("JOIN #a");
    connection.Queue().QueueAutomatic("MODE #a");
    connection.ClearSendQueue();
    EXPECT_TRUE(connection.Queue().Lines().empty());
    ASSERT_TRUE(rig.Welcome());
    EXPECT_TRUE(rig.NotSent().empty());
}

TEST(SendQueue, EveryLineIsCutAtItsFirstLineEnd)
{
    SendRig rig;
    ServerConnection& connection = rig.Make();
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(rig.Welcome());
    connection.Queue().QueueLine("PRIVMSG #a :hi\r\nQUIT :injected");
    // The explicit length of 16 takes in the zero byte and the "QUIT" after it; without it the
    // string would end at the "x" and the case would test nothing.
    connection.Queue().QueueAutomatic(std::string("NOTICE b :x\0QUIT", 16));
    // SendLineNow does not go through the queue, so the cut has to happen on this road as well,
    // here at a bare \n.
    connection.SendLineNow("KICK #a b :bye\nQUIT");
    EXPECT_TRUE(rig.PeerReceived(Wire({"WHO me", "PRIVMSG #a :hi", "NOTICE b :x", "KICK #a b :bye"})));
}

TEST(SendQueue, IsBoundedWithOneErrorLineUntilThereIsRoom)
{
    ConnectionRig rig;
    // The connection is never opened, so each line stays in the queue.
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
    // Five lines more than fit are refused. The last one accepted is number 1999, and the five
    // refusals print a single error.
    for (std::size_t i = 0; i < SendQueue::kMaxQueuedLines + 5; ++i)
        connection.Queue().QueueLine("NOTICE x :" + std::to_string(i));
    EXPECT_EQ(connection.Queue().Lines().size(), SendQueue::kMaxQueuedLines);
    EXPECT_EQ(connection.Queue().Lines().back(), "NOTICE x :1999");
    ASSERT_EQ(rig.sink.lines.size(), 1u);
    EXPECT_EQ(rig.sink.lines[0].kind, EvError);

    // Room again: the refused lines are counted, and the next overflow says so again.
    connection.Queue().TakeFront();
    connection.Queue().ThrottleTick();
    ASSERT_EQ(rig.sink.lines.size(), 2u);
    EXPECT_EQ(rig.sink.lines[1].text, "5 lines were not sent: the send queue is full");
    // This line takes the one free place, so the next is refused and starts a new burst with its
    // own error, the third line in the sink.
    connection.Queue().QueueLine("NOTICE x :fits");
    connection.Queue().QueueLine("NOTICE x :dropped");
    EXPECT_EQ(connection.Queue().Lines().back(), "NOTICE x :fits");
    EXPECT_EQ(rig.sink.lines.size(), 3u);
}

// Whatever says a line, a window shows it as said only when the queue took
// it; what the full queue refused is counted there once it has room again,
// or when the link ends.
TEST(SendQueue, LinesAFullQueueRefusesAreCountedWhereTheyWereSaid)
{
    ModelRig rig;
    ChannelModel& channel = rig.JoinWith("#c", "me");
    rig.Feed(":bob!b@bob.host PRIVMSG me :hi");
    QuerySession& query = *rig.models.host.Query("bob");
    rig.Forget();
    SendQueue& queue = rig.connection->Queue();
    // The loop watches the length of the queue and not the number of calls, so lines that leave at
    // once do not keep it from filling up.
    while (queue.Lines().size() < SendQueue::kMaxQueuedLines)
        queue.QueueLine("NOTICE x :fill");
    // Picks the lines that a window shows as the user's own words, messages and actions, and
    // leaves out what else was printed there.
    const auto said = [&](const std::string& where) {
        std::vector<std::string> shown;
        for (const std::string& line : rig.PrintedIn(where))
            if (line.find("|OwnMessage") != std::string::npos || line.find("|Action") != std::string::npos)
                shown.push_back(line);
        return shown;
    };
    const auto errors = [&](const std::string& where) {
        std::vector<std::string> shown;
        for (const std::string& line : rig.PrintedIn(where))
            if (line.find("|Error") != std::string::npos)
                shown.push_back(line);
        return shown;
    };

    // Four of these are said in "#c" and one in the query. The MSG to bob counts for the channel,
    // because that is where it was typed.
    channel.InputText("one");
    channel.Say("two");
    channel.InputCommand("ME waves");
    channel.InputCommand("MSG bob four");
    query.Say("five");
    EXPECT_TRUE(said("#c").empty());
    EXPECT_TRUE(said("query bob").empty());
    EXPECT_TRUE(errors("#c").empty()) << "told once the burst is over";

    queue.ThrottleTick();
    EXPECT_TRUE(errors("#c").empty()) << "still full";
    // Frees one place. The tick after it prints the counts, and "six" then takes that place, so
    // "seven" is refused again.
    queue.TakeFront();
    queue.ThrottleTick();
    EXPECT_EQ(errors("#c"), std::vector<std::string>{"-|4 lines were not sent: the send queue is full|Error|nf"});
    EXPECT_EQ(errors("query bob"),
              std::vector<std::string>{"-|1 line was not sent: the send queue is full|Error|nf|ns"});

    channel.Say("six");
    EXPECT_EQ(said("#c"), std::vector<std::string>{"me|six|OwnMessage|nf"});
    channel.Say("seven");
    // Forgets the earlier errors, so the two awaited below belong to the end of the link.
    rig.sink.lines.clear();
    rig.Peer().DeleteSocket();
    WaitUntil([&] { return errors("#c").size() >= 2; });
    // "seven" was refused by the full queue and "six" was accepted but did not leave, so they are
    // counted apart, the refused one first.
    EXPECT_EQ(errors("#c"), (std::vector<std::string>{"-|1 line was not sent: the send queue is full|Error|nf",
                                                      "-|1 line was not sent: the link closed|Error|nf"}));
}

// Whoever asks the server something notes that an answer is due. A note for a line that was
// refused would wait for a reply that cannot come, so the WHO and ISON senders must go by the
// queue's result.
TEST(SendQueue, ARefusedLineLeavesNoAnswerExpected)
{
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
    // The user's lines, the automatic ones and the queries have separate bounds, so all three are
    // filled before refusals are tested.
    for (std::size_t i = 0; i < SendQueue::kMaxQueuedLines; ++i) {
        ASSERT_TRUE(connection.Queue().QueueLine("NOTICE x :" + std::to_string(i)));
        ASSERT_TRUE(connection.Queue().QueueAutomatic("NOTICE y :" + std::to_string(i)));
    }
    for (std::size_t i = 0; i < SendQueue::kMaxQueuedQueries; ++i)
        ASSERT_TRUE(connection.Queue().QueueQuery("MODE #c" + std::to_string(i)));
    EXPECT_FALSE(connection.Queue().QueueLine("NOTICE x :refused"));
    EXPECT_FALSE(connection.Queue().QueueAutomatic("NOTICE y :refused"));
    EXPECT_FALSE(connection.Queue().QueueQuery("MODE #refused"));

    connection.Who().WhoForDns("a");
    connection.Who().WhoForIgnore("b", 7);
    connection.Who().WhoForWhois("c");
    connection.Who().WhoForQuery("d");
    EXPECT_TRUE(connection.Who().Actions().empty()) << "no WHO went out";

    NotifyMgr list;
    list.AddNick("alice");
    // Polls are held back until the notify state knows of the registration, and without this call
    // the missing ISON would prove nothing.
    connection.Notify().Registered();
    const auto queueIson = [&](const std::string& line) { return connection.Queue().QueueAutomatic(line); };
    list.SendIson(connection.Notify(), 0, 30, queueIson);
    EXPECT_FALSE(connection.Notify().AwaitingReplies()) << "no ISON went out";

    connection.ClearSendQueue();
    // Asked again at the same time 0. It goes out now, so the refused attempt was not taken for
    // the last poll, which would have put the next one 30 seconds off.
    list.SendIson(connection.Notify(), 0, 30, queueIson);
    connection.Who().WhoForDns("a");
    EXPECT_EQ(connection.Who().Actions().size(), 1u);
    EXPECT_TRUE(connection.Notify().AwaitingReplies());
    // Lines() shows the order in which the lines would leave, not the order of the calls: the ISON
    // was queued before the WHO.
    EXPECT_EQ(connection.Queue().Lines(), (std::vector<std::string>{"WHO a", "ISON alice"}));
}

TEST(SendQueue, AQueryAskedFirstGoesAheadOfTheOtherQueries)
{
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
    SendQueue& queue = connection.Queue();
    for (const char* channel : {"#a", "#b", "#c"})
        queue.QueueQuery(std::string("MODE ") + channel);
    queue.QueueAutomatic("ISON x");
    // "MODE #c" is waiting already, so it moves to the front of the queries and is not added
    // twice. It passes just the other queries; the ISON stays ahead.
    queue.QueueQueryFirst("MODE #c");
    EXPECT_EQ(queue.Lines(), (std::vector<std::string>{"ISON x", "MODE #c", "MODE #a", "MODE #b"}));
    queue.QueueQueryFirst("MODE #d");
    EXPECT_EQ(queue.Lines(), (std::vector<std::string>{"ISON x", "MODE #d", "MODE #c", "MODE #a", "MODE #b"}));

    // A full lane: the last query makes room.
    connection.ClearSendQueue();
    for (std::size_t i = 0; i < SendQueue::kMaxQueuedQueries; ++i)
        queue.QueueQuery("MODE #q" + std::to_string(i));
    // The lane is full, so the newest waiting query gives way and the length stays the same. The
    // last one left is therefore the bound less 2, as the numbers began at 0.
    queue.QueueQueryFirst("MODE #first");
    const std::vector<std::string> lines = queue.Lines();
    ASSERT_EQ(lines.size(), SendQueue::kMaxQueuedQueries);
    EXPECT_EQ(lines.front(), "MODE #first");
    EXPECT_EQ(lines.back(), "MODE #q" + std::to_string(SendQueue::kMaxQueuedQueries - 2));
}

// Other people's requests cause these replies, so their number in the queue has a bound of its
// own, far below that of the user's lines.
TEST(SendQueue, AtMostFiveCtcpRepliesWait)
{
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
    connection.Queue().QueueLine("PRIVMSG #a :first");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(connection.Queue().QueueCtcpReply("NOTICE x :" + std::to_string(i)), i < 5) << i;
    connection.Queue().QueueLine("PRIVMSG #a :mine");
    // Two user lines and the five accepted replies.
    EXPECT_EQ(connection.Queue().Lines().size(), 7u);

    // The user's lines leave first; then one reply leaves: one more may wait.
    connection.Queue().TakeFront();
    connection.Queue().TakeFront();
    EXPECT_FALSE(connection.Queue().QueueCtcpReply("NOTICE x :still five"));
    EXPECT_EQ(connection.Queue().TakeFront(), "NOTICE x :0");
    EXPECT_TRUE(connection.Queue().QueueCtcpReply("NOTICE x :fits"));
    EXPECT_FALSE(connection.Queue().QueueCtcpReply("NOTICE x :not"));
    connection.ClearSendQueue();
    // All five fit again, so clearing the queue also sets back the number of waiting replies.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(connection.Queue().QueueCtcpReply("NOTICE x :again"));
}

TEST(LagCheck, PingThenRisingLagThenPong)
{
    const bool lagMeter = Preferences.GetUseLagMeter();
    std::time_t now = 1000;
    SendRig rig;
    ServerConnection& connection = rig.Make([&] { return now; });
    // The ticks are made by hand below, so one from the timer must not come between them.
    connection.Queue().LagTimer().stop();
    ASSERT_TRUE(rig.Connect());

    Preferences.SetUseLagMeter(true);
    connection.Queue().LagTick();
    // Registered by a NOTICE before the welcome: still nothing.
    connection.Session().Flags.Set(SESSION_REGISTERED);
    connection.Queue().LagTick();
    EXPECT_TRUE(rig.PeerReceived("")) << "nothing before the welcome";

    // Tells the queue directly that the link is welcomed. A real 001 would also bring a WHO, and
    // the wire is expected to hold the PING alone.
    connection.Queue().LinkWelcomed();
    // With the preference off a tick sends nothing even on a welcomed link; the PING on the wire
    // comes from the tick after it is turned on again.
    Preferences.SetUseLagMeter(false);
    connection.Queue().LagTick();
    Preferences.SetUseLagMeter(true);
    connection.Queue().LagTick();
    EXPECT_TRUE(rig.PeerReceived("PING LAG1000\r\n"));
    // The clock still stands at 1000, so the lag rises by the ticks that pass without an answer:
    // two of them make it 20.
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
        // The stub's result of 0 means that the script has taken the event. The block ends its
        // life before the rest of the test.
        ScriptEventStub scripts;
        scripts.results[SE_PONG] = 0;
        // A PONG that is taken prints nothing to wait for, so the END line behind it marks that it
        // has been handled.
        rig.Peer().SendNow(":irc.test PONG irc.test :again\r\nEND\r\n");
        ASSERT_TRUE(WaitUntil([&] { return rig.sink.SawRaw("END"); }));
        EXPECT_EQ(scripts.TextsOf(SE_PONG), std::vector<std::vector<std::string>>{{"irc.test"}});
    }
    EXPECT_EQ(rig.sink.Count("Received PING reply from the server"), 1);
    Preferences.SetUseLagMeter(lagMeter);
}

// A server puts the sender's mask before a message when it passes it on, and the whole line may
// have 512 bytes. The pieces must leave room for that, from the best knowledge of the mask so far.
TEST(SendPrivmsg, SplitsIntoPiecesThatFitTheRelayedLine)
{
    struct Case {
        const char* name;
        std::string target;
        std::string ownMask;
        std::vector<std::string> received;  // before the text is said, as "me"
        std::string text;
        std::vector<std::size_t> pieces;
    };
    // Three bytes a character. With the nine-byte target 449 bytes are free, which is 149
    // characters or 447 bytes; the other 153 of the 600 go in the second piece.
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    for (int i = 0; i < 200; ++i)
        euros += euro;
    // With the eight-byte target a relayed line needs ":" 1, mask 40, " PRIVMSG " 9, target 8, "
    // :" 2 and the line end 2, together 62, so 512 - 62 = 450 bytes are left for the text.
    const std::string mask40(40, 'm');
    const std::string text500(500, 'a');
    // Without the own mask, "me" + "!" + an ident marker + 10 + "@" + 63.
    const Case cases[] = {
        {"own mask known", "#target8", mask40, {}, std::string(1000, 'a'), {450, 450, 100}},
        {"own mask not yet known: the longest mask by default", "#target8", "", {}, text500, {412, 88}},
        {"own mask not yet known: the lengths the server gave", "#target8", "",
         {":srv 005 me USERLEN=12 HOSTLEN=40 :are supported"}, text500, {433, 67}},
        {"lengths that are no numbers change nothing", "#target8", "", {":srv 005 me USERLEN=x HOSTLEN= :are supported"},
         text500, {412, 88}},
        {"the welcome's text shows the mask", "#target8", "", {":srv 001 me :Welcome to the net me!u@host.example"},
         text500, {473, 27}},
        {"the welcome's text shows another nick's", "#target8", "", {":srv 001 me :Welcome to the net bob!u@h"},
         text500, {412, 88}},
        {"the own JOIN's echo shows it", "#target8", "", {":me!uu@host.example JOIN #x"}, text500, {472, 28}},
        {"empty text still sends one line", "#target8", mask40, {}, "", {0}},
        {"a huge mask keeps a floor", std::string(300, 't'), std::string(300, 'm'), {}, std::string(130, 'a'),
         {64, 64, 2}},
        {"no piece ends inside a character", "#target09", mask40, {}, euros, {447, 153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRig rig;
        ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667), ManualTimings());
        // Set before the lines are handled, because a mask counts as the own one only when its
        // nick is the session's.
        connection.Session().Nick = "me";
        for (const std::string& line : c.received)
            connection.HandleLine(line);
        // An empty mask in a case means that it is to be learned from the received lines, so it
        // must not overwrite what they gave.
        if (!c.ownMask.empty())
            connection.Session().OwnMask = c.ownMask;
        // A welcome among the received lines queues a WHO, which would be taken for a piece below.
        connection.ClearSendQueue();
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
        // Joined without separators the pieces give the text back, so no byte is lost or added at
        // a cut.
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
