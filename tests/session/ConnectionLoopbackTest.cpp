// A connection against a scripted loopback peer: what registration writes,
// how received bytes become lines, and what a lost link prints.
#include "tests/session/ConnectionTestSupport.h"

#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "settings/Server.h"
#include "tests/platform/socket/SocketTestPeer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>

namespace {

// A connection to a listening peer, registered as far as the bytes go.
struct LoopbackRig : ConnectionRig {
    // A peer that never reads gets a small receive buffer, so what waits
    // unread piles up on our side soon.
    explicit LoopbackRig(bool peerReads = true) : listener(dispatcher)
    {
        // Set before Listen, so that it already holds for the first peer accepted.
        listener.acceptedReceive = peerReads;
        if (!peerReads) {
            const int small = 4096;
            // The size goes on the listening socket before it listens, because accepted sockets
            // take it over and TCP settles its window scaling in the handshake. Set on the
            // accepted socket later, it could come too late to keep the window small.
            setsockopt(listener.Socket()->Handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        listener.Listen();
    }

    int Port() const { return listener.Socket()->LocalPort(); }
    // This member hides the free function of the same name, so the call needs the leading "::" to
    // reach it instead of itself.
    TServer Settings(std::vector<std::string> nicks = {"velkotest"}) { return ::Settings("127.0.0.1", Port(), nicks); }

    // Connects and waits until the peer has received `bytes` (the registration).
    bool ConnectAndReceive(std::string_view bytes)
    {
        connection->Connect();
        // Waits for a length, so callers still compare the text themselves. The test for an
        // accepted peer comes first because Peer() needs one.
        return WaitUntil([&] { return !listener.accepted.empty() && Peer().received.size() >= bytes.size(); });
    }
    // The first accepted link, unlike a rig that follows reconnects; the tests here look at one
    // link each.
    TestPeer& Peer() { return *listener.accepted.front(); }
    // END serves as a marker: lines are handled in order, so seeing it means that the lines in
    // front are done. It also lands in the raw lines, and expected lists have to include it.
    bool SendAndWait(const std::string& bytes)
    {
        Peer().SendNow(bytes + "END\r\n");
        return WaitUntil([&] { return sink.SawRaw("END"); });
    }

    TestPeer listener;
};

// The number in USER adds up the modes asked for: 4 for wallops, 8 for invisible, 4 + 8 = 12 for
// both. PASS goes first and is left out when the password is empty; the first nick of the list is
// used, or the user name when there is none.
TEST(ConnectionRegistration, WritesPassNickAndUserInOrder)
{
    struct Case {
        const char* name;
        std::uint32_t flags;
        const char* password;
        std::vector<std::string> nicks;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", 0, "", {"velkotest"}, "NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n"},
        {"wallops", SRV_WALLOPS, "", {"velkotest"}, "NICK velkotest\r\nUSER vuser 4 * :Velko Test\r\n"},
        {"invisible with password", SRV_INVISIBLE, "pw", {"velkotest"},
         "PASS pw\r\nNICK velkotest\r\nUSER vuser 8 * :Velko Test\r\n"},
        {"both with password", SRV_INVISIBLE | SRV_WALLOPS, "s3cret", {"a", "b"},
         "PASS s3cret\r\nNICK a\r\nUSER vuser 12 * :Velko Test\r\n"},
        {"no nick: the user name", 0, "", {}, "NICK vuser\r\nUSER vuser 0 * :Velko Test\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackRig rig;
        TServer settings = rig.Settings(c.nicks);
        settings.Flags = FlagSet(c.flags);
        settings.Password = c.password;
        ServerConnection& connection = rig.Make(settings);
        ASSERT_TRUE(rig.ConnectAndReceive(c.expected));
        EXPECT_EQ(rig.Peer().received, c.expected);
        // Writing the registration does not end the connecting state; no 001 has come yet.
        EXPECT_TRUE(connection.Session().Flags.IsSet(SESSION_CONNECTING));
        // The ident entry is keyed by the connection's local port, so it can be looked up while
        // the link is up.
        EXPECT_EQ(rig.identd.FindUser(connection.GetSocket()->LocalPort()), "vuser");
    }
}

// The veto covers the whole registration, PASS included, which is why a password is set. The link
// itself stays in use: the PING is answered, and that PONG is the first thing the peer ever
// receives.
TEST(ConnectionRegistration, ScriptVetoingLogonSendsNothingButStillReceives)
{
    ScriptEventStub scripts;
    scripts.results[SE_LOGON] = 0;
    LoopbackRig rig;
    TServer settings = rig.Settings();
    settings.Password = "pw";
    rig.Make(settings);
    rig.connection->Connect();
    // No registration bytes will come to wait for, so the link state has to tell when the
    // connection is ready.
    ASSERT_TRUE(WaitUntil([&] { return !rig.listener.accepted.empty() && rig.connection->IsLinkUp(); }));
    rig.Peer().SendNow("PING :tok\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !rig.Peer().received.empty(); }));
    EXPECT_EQ(rig.Peer().received, "PONG tok\r\n");
    EXPECT_EQ(scripts.TextsOf(SE_LOGON).size(), 1u);
    EXPECT_EQ(scripts.TextsOf(SE_PING), std::vector<std::vector<std::string>>{{"tok"}});
}

TEST(ConnectionReceive, CutsTheStreamIntoLines)
{
    const std::string longest(510, 'x');
    // 8191 bytes of tags with their blank, and the rest of a line of 512.
    const std::string tags = "@" + std::string(8189, 't');
    // The text between tags and message is 20 bytes long with its leading blank, which leaves 490
    // for the m's. The whole line is then 8190 + 20 + 490 + 2 = 8702 bytes with CR LF.
    const std::string text(510 - std::string(" :n!u@h PRIVMSG #c :").size(), 'm');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The limit counts the line end: 510 + 2 = 512 bytes pass, 511 + 2 = 513 do not. A line that
    // is too long vanishes whole, without a shortened rest, and its neighbours stay. The row with
    // a NUL gives its length, 11, because a string built from the bare literal would stop at the
    // NUL.
    const Case cases[] = {
        {"CR LF and LF alone", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
        {"only the last of two CRs goes", "x\r\r\n", {"x\r"}},
        {"510 bytes and CR LF arrive whole", longest + "\r\n", {longest}},
        {"511 bytes and CR LF do not", std::string(511, 'y') + "\r\nafter\r\n", {"after"}},
        {"a 600-byte line goes, the lines behind it stay", "a\r\n" + std::string(600, 'z') + "\r\nb\r\nc\r\n",
         {"a", "b", "c"}},
        {"a line past the buffer size goes alone", std::string(ServerConnection::kRecvBufferSize + 500, 'w') + "\nd\r\n", {"d"}},
        {"tags may lengthen a line by 8191 bytes", tags + " :n!u@h PRIVMSG #c :" + text + "\r\n",
         {tags + " :n!u@h PRIVMSG #c :" + text}},
        {"a tagged line longer than that goes", "@" + std::string(8191, 't') + " :n!u@h PRIVMSG #c :" + std::string(600, 'm') + "\r\ne\r\n",
         {"e"}},
        {"an untagged line keeps its 512 bytes", std::string(600, 'v') + "\r\nf\r\n", {"f"}},
        {"a NUL ends the text", std::string("ab\0cd\r\nef\r\n", 11), {"ab", "ef"}},
        {"empty lines are delivered", "\r\n\nz\r\n", {"", "", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackRig rig;
        rig.Make(rig.Settings());
        ASSERT_TRUE(rig.ConnectAndReceive("NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n"));
        ASSERT_TRUE(rig.SendAndWait(c.bytes));
        std::vector<std::string> expected = c.lines;
        // The marker that SendAndWait adds is delivered like the other lines.
        expected.push_back("END");
        EXPECT_EQ(rig.sink.raw, expected);
        // Nothing may stay buffered, not even the tail of a dropped line.
        EXPECT_EQ(rig.connection->GetRecvCount(), 0);
    }
}

// First a short line split over two sends, then one that is too long and comes in three parts. In
// the second case the connection has to remember, across chunks, that it is still skipping.
TEST(ConnectionReceive, KeepsAPartialLineForTheNextChunk)
{
    LoopbackRig rig;
    rig.Make(rig.Settings());
    ASSERT_TRUE(rig.ConnectAndReceive("NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n"));
    rig.Peer().SendNow("abc\r\nde");
    // The two bytes of "de" wait in the buffer for their line end.
    ASSERT_TRUE(WaitUntil([&] { return rig.connection->GetRecvCount() == 2; }));
    EXPECT_EQ(rig.sink.raw, std::vector<std::string>{"abc"});
    rig.Peer().SendNow("f\r\n");
    ASSERT_TRUE(WaitUntil([&] { return rig.sink.raw.size() == 2; }));
    EXPECT_EQ(rig.sink.raw.back(), "def");

    // A long line split over chunks is dropped up to its LF, wherever it comes.
    rig.Peer().SendNow(std::string(400, 'q'));
    // 400 bytes are still within the limit, so they are kept as a possible line.
    ASSERT_TRUE(WaitUntil([&] { return rig.connection->GetRecvCount() == 400; }));
    rig.Peer().SendNow(std::string(400, 'q'));
    // At 800 bytes without a line end the line can no longer fit, and the buffer is emptied at
    // once instead of waiting for the LF.
    ASSERT_TRUE(WaitUntil([&] { return rig.connection->GetRecvCount() == 0; }));
    // These 700 bytes still belong to the dropped line, 1500 in all. Skipping ends at their LF, so
    // "kept" is the next line to be delivered.
    ASSERT_TRUE(rig.SendAndWait(std::string(700, 'q') + "\r\nkept\r\n"));
    EXPECT_EQ(rig.sink.raw, (std::vector<std::string>{"abc", "def", "kept", "END"}));
}

// SE_RAW answered with 0 stops a line after the raw window has shown it: no ping event fires and
// no PONG is written.
TEST(ConnectionReceive, ScriptVetoingARawLineStopsItAfterTheRawWindow)
{
    ScriptEventStub scripts;
    scripts.results[SE_RAW] = 0;
    LoopbackRig rig;
    rig.Make(rig.Settings());
    ASSERT_TRUE(rig.ConnectAndReceive("NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n"));
    rig.Peer().SendNow("PING :tok\r\n");
    ASSERT_TRUE(WaitUntil([&] { return rig.sink.SawRaw("PING :tok"); }));
    EXPECT_TRUE(scripts.TextsOf(SE_PING).empty());
    EXPECT_EQ(rig.Peer().received, "NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n");
}

// A handler that runs a nested loop (as a modal dialog does): the lines
// behind its own, those already received and those that arrive meanwhile,
// are handled in that loop, once each and in order, PINGs answered; the
// outer pass then goes on without handling any twice.
TEST(ConnectionReceive, LinesArrivingInAHandlersNestedLoopAreHandledThereOnce)
{
    ScriptEventStub scripts;
    LoopbackRig rig;
    rig.Make(rig.Settings());
    ASSERT_TRUE(rig.ConnectAndReceive("NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n"));
    // Marks where the registration ends, so that the replies can be compared on their own.
    const std::size_t registration = rig.Peer().received.size();
    bool answeredInside = false;
    bool handledInside = false;
    int holds = 0;
    scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs& args) {
        // The nested loop fires SE_RAW for the lines it handles as well. Without this return each
        // of them would send more lines and start another wait inside the first.
        if (id != SE_RAW || args.texts.empty() || args.texts.front() != "HOLD")
            return;
        ++holds;
        // Sent while HOLD is still being handled, so these lines can be read in the nested loop,
        // behind the "PING :early" that came along with HOLD.
        rig.Peer().SendNow("PING :late\r\none\r\n");
        answeredInside = WaitUntil([&] {
            return rig.Peer().received.find("PONG late") != std::string::npos;
        });
        handledInside = WaitUntil([&] { return rig.sink.SawRaw("one"); });
    };
    rig.Peer().SendNow("HOLD\r\nPING :early\r\n");
    ASSERT_TRUE(WaitUntil([&] { return holds == 1 && rig.sink.SawRaw("one"); }));
    EXPECT_TRUE(answeredInside);
    EXPECT_TRUE(handledInside);
    ASSERT_TRUE(rig.SendAndWait("two\r\n"));
    // Each line appears once and in the order it was sent, although two passes over the buffer
    // were active at the same time.
    EXPECT_EQ(rig.sink.raw, (std::vector<std::string>{"HOLD", "PING :early", "PING :late", "one", "two", "END"}));
    const std::string replies = rig.Peer().received.substr(registration);
    EXPECT_EQ(replies, "PONG early\r\nPONG late\r\n");
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(rig.connection->GetRecvCount(), 0);
}

TEST(ConnectionLink, ResetPeerGivesTheSocketErrorThenTheDisconnection)
{
    ScriptEventStub scripts;
    LoopbackRig rig;
    rig.Make(rig.Settings());
    ASSERT_TRUE(rig.ConnectAndReceive("NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n"));
    // Read while the socket exists, because the ident check after the disconnection still needs
    // the number.
    const std::uint16_t localPort = rig.connection->GetSocket()->LocalPort();
    ASSERT_EQ(rig.identd.FindUser(localPort), "vuser");

    // Lingering switched on with a time of 0 makes close send a reset instead of an orderly end,
    // so the connection sees a socket error.
    const linger reset{1, 0};
    setsockopt(rig.Peer().Socket()->Handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    rig.Peer().DeleteSocket();
    ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));

    // 104 is ECONNRESET on Linux. The error is printed before the disconnection, and each of them
    // once.
    EXPECT_EQ(rig.sink.Texts(), (std::vector<std::string>{"Connecting to 127.0.0.1:" + std::to_string(rig.Port()) + "...",
                                                          "Socket error 104", "Disconnected by the server"}));
    const RecordingSink::Line* line = rig.sink.Find("Disconnected by the server");
    EXPECT_EQ(line->kind, EvError);
    EXPECT_TRUE(line->noFilter);
    EXPECT_TRUE(rig.sink.Called("sound 3"));
    EXPECT_TRUE(rig.sink.Called("parted"));
    EXPECT_EQ(scripts.TextsOf(SE_DISCONNECT), std::vector<std::vector<std::string>>{{"Disconnected by the server"}});
    // The ident entry has to go with the link, since the system may give the local port to another
    // connection.
    EXPECT_EQ(rig.identd.FindUser(localPort), "");
    EXPECT_FALSE(rig.connection->IsLinkUp());
    EXPECT_FALSE(rig.connection->ReconnectTimer().isActive()) << "FailureAction 2 stays disconnected";
}

// Each PING asks for a PONG that the peer does not read, so replies pile up on the connection's
// side until the limit on unsent data ends the link.
TEST(ConnectionLink, AServerThatFloodsPingsAndNeverReadsIsDroppedByVelko)
{
    ScriptEventStub scripts;
    LoopbackRig rig(false);
    TServer settings = rig.Settings();
    settings.FailureAction = FailureRetry;
    settings.ReconnectDelay = 30;
    rig.Make(settings);
    rig.connection->Connect();
    ASSERT_TRUE(WaitUntil([&] { return !rig.listener.accepted.empty() && rig.connection->IsLinkUp(); }));

    // One batch is 100 lines of 408 bytes, each short enough to be accepted. A reply takes 407
    // bytes, so passing 1 MiB needs about 2577 of them, or 26 batches, besides what the system's
    // own buffers hold.
    std::string pings;
    for (int i = 0; i < 100; ++i)
        pings += "PING :" + std::string(400, 'p') + "\r\n";
    const std::string dropped = "Disconnected by Velko: the server reads nothing, more than 1 MiB waits unsent";
    // The condition does the sending too: each time it is checked another batch goes out, as long
    // as the link is up. That takes many rounds, hence the longer time limit.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (rig.connection->IsLinkUp())
                rig.Peer().Send(pings);
            return rig.sink.Printed(dropped);
        },
        20000));
    // The loss is reported with its own reason, which takes the place of the usual line; the event
    // gets the same text.
    EXPECT_FALSE(rig.sink.Printed("Disconnected by the server"));
    const RecordingSink::Line* line = rig.sink.Find(dropped);
    EXPECT_EQ(line->kind, EvError);
    EXPECT_TRUE(line->noFilter);
    EXPECT_TRUE(rig.sink.Called("sound 3"));
    EXPECT_EQ(scripts.TextsOf(SE_DISCONNECT), std::vector<std::vector<std::string>>{{dropped}});
    EXPECT_TRUE(rig.sink.Printed("Waiting 30 seconds before reconnecting...")) << "the failure policy applies";
    EXPECT_FALSE(rig.connection->IsLinkUp());
}

// 111 is ECONNREFUSED on Linux. No link ever existed, so the disconnection sound stays silent, but
// the connecting state must still end.
TEST(ConnectionLink, RefusedConnectPrintsTheErrorNumber)
{
    ConnectionRig rig;
    const std::uint16_t port = ClosedPort();
    rig.Make(Settings("127.0.0.1", port));
    rig.connection->Connect();
    ASSERT_TRUE(rig.WaitPrinted("Cannot connect to 127.0.0.1 (111)"));
    EXPECT_FALSE(rig.sink.Called("sound 3"));
    EXPECT_FALSE(rig.connection->Session().Flags.IsSet(SESSION_CONNECTING));
}

// Checks a connection that has been made but not connected. The lag timer already runs, while the
// throttle and reconnect timers wait until they are needed; the latter is single-shot, so starting
// it once gives one attempt.
TEST(ConnectionLink, AlwaysOnLagTimerAndDefaultIntervals)
{
    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", 6667));
    EXPECT_EQ(connection.Queue().ThrottleTimer().interval(), 500);
    EXPECT_FALSE(connection.Queue().ThrottleTimer().isActive());
    EXPECT_EQ(connection.Queue().LagTimer().interval(), 10000);
    EXPECT_TRUE(connection.Queue().LagTimer().isActive());
    EXPECT_FALSE(connection.ReconnectTimer().isActive());
    EXPECT_TRUE(connection.ReconnectTimer().isSingleShot());
}

}  // namespace
