/*
 * Drives TcpSocket through TestPeer objects over loopback connections and compares the recorded
 * events, the bytes received and the state bits. Calls such as ConnectTo, Send and StartReceiving
 * start work, and its outcome is reported while WaitUntil or RunEventLoopFor runs the loop, so a
 * check placed before such a wait shows that nothing was reported from inside the call.
 * ConnectedPair supplies a connected client and server, and accepted sockets show up in
 * listener.accepted. In each test the dispatcher is declared before the peers bound to it, so it
 * is destroyed after them.
 */
#include "tests/platform/socket/SocketTestPeer.h"

#include "platform/socket/SendFormatted.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // Since 251 is prime and does not divide 131, the sequence repeats only after 251 bytes.
    // Blocks that are lost or swapped at power-of-two sizes therefore show up as differences. Seed
    // 1 starts 1, 132, 12.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

// The number beside the event is its value: an errno for ConnectDone and Failed, where 0 means
// success, and a byte count for Received.
const RecordedEvent kConnected{SocketEvent::ConnectDone, 0};
const RecordedEvent kAllSent{SocketEvent::AllSent, 0};

TEST(Socket, ConnectAcceptAndExchangeReportEventsFromTheLoopInOrder)
{
    IODispatcher dispatcher;
    TestPeer listener(dispatcher);
    TestPeer client(dispatcher);
    ASSERT_TRUE(listener.Listen());
    const std::uint16_t port = listener.Socket()->LocalPort();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(listener.Socket()->State().IsSet(kSocketListening));

    ASSERT_TRUE(client.ConnectTo(port));
    // Nothing is reported from inside ConnectTo, even if the kernel has finished already.
    EXPECT_TRUE(client.events.empty());
    EXPECT_TRUE(client.Socket()->State().IsSet(kSocketConnecting));
    ASSERT_TRUE(WaitUntil([&] { return client.Has(SocketEvent::ConnectDone) && !listener.accepted.empty(); }));
    EXPECT_EQ(client.events, std::vector<RecordedEvent>{kConnected});
    EXPECT_EQ(listener.events, std::vector<RecordedEvent>({{SocketEvent::Accepted, 0}}));
    EXPECT_FALSE(client.Socket()->State().IsSet(kSocketConnecting));

    TestPeer& server = *listener.accepted.front();
    EXPECT_EQ(server.Socket()->PeerAddress(), "127.0.0.1");
    EXPECT_EQ(client.Socket()->LocalAddress(), "127.0.0.1");
    EXPECT_EQ(client.Socket()->PeerAddress(), "127.0.0.1");
    // An accepted socket shares the port of its listener.
    EXPECT_EQ(server.Socket()->LocalPort(), port);

    // Data already waiting is still delivered from the loop, not from Recv.
    ASSERT_TRUE(client.StartReceiving());
    ASSERT_TRUE(server.SendNow("hello\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return client.received == "hello\r\n"; }));
    // A SendNow that goes out at once leaves no AllSent behind.
    EXPECT_EQ(server.events, std::vector<RecordedEvent>{});

    ASSERT_TRUE(client.Send("NICK a\r\n"));
    ASSERT_TRUE(client.Send("USER b\r\n"));
    // Still only ConnectDone and Received; AllSent has to wait for the loop.
    EXPECT_EQ(client.events.size(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return server.received == "NICK a\r\nUSER b\r\n" && client.Has(SocketEvent::AllSent); }));
    // Two Sends made before the loop runs share one AllSent, reported when the queue is empty. The
    // 7 is the length of "hello\r\n".
    EXPECT_EQ(client.events, std::vector<RecordedEvent>({kConnected, {SocketEvent::Received, 7}, kAllSent}));
}

TEST(Socket, EightMegabytesEachWayArriveIntact)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher);
    ASSERT_TRUE(pair.Open());
    TestPeer& server = pair.Server();
    ASSERT_TRUE(pair.client.StartReceiving());

    const std::string up = Pattern(8 << 20, 1);
    const std::string down = Pattern(8 << 20, 7);
    // Both directions hold 8 MiB at the same time, so each side has to read while its own send is
    // still unfinished.
    ASSERT_TRUE(pair.client.Send(up));
    ASSERT_TRUE(server.Send(down));
    ASSERT_TRUE(WaitUntil([&] { return server.received.size() >= up.size() && pair.client.received.size() >= down.size()
                                    && pair.client.Has(SocketEvent::AllSent) && server.Has(SocketEvent::AllSent); },
                          60000));
    // EXPECT_TRUE on the comparison keeps a failure from printing megabytes.
    EXPECT_TRUE(server.received == up);
    EXPECT_TRUE(pair.client.received == down);
    EXPECT_EQ(pair.client.Count(SocketEvent::AllSent), 1);
    EXPECT_EQ(server.Count(SocketEvent::AllSent), 1);
}

TEST(Socket, ZeroByteSendFinishesSilently)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher);
    ASSERT_TRUE(pair.Open());
    // Accepted, but with no bytes to write there is no AllSent either. The send after it shows
    // that the socket is not left waiting for one.
    ASSERT_TRUE(pair.client.Send(""));
    RunEventLoopFor(100);
    EXPECT_EQ(pair.client.events, std::vector<RecordedEvent>{kConnected});
    ASSERT_TRUE(pair.client.Send("x"));
    ASSERT_TRUE(WaitUntil([&] { return pair.client.Has(SocketEvent::AllSent); }));
}

TEST(Socket, PeerCloseIsAReceiveOfZero)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher);
    ASSERT_TRUE(pair.Open());
    ASSERT_TRUE(pair.client.StartReceiving());
    pair.Server().DeleteSocket();
    ASSERT_TRUE(WaitUntil([&] { return pair.client.Has(SocketEvent::Received); }));
    // A count of zero marks the end of the stream and comes as Received, not as Failed.
    EXPECT_EQ(pair.client.events.back(), (RecordedEvent{SocketEvent::Received, 0}));
}

TEST(Socket, AcceptedSocketWithoutCallbackIsClosed)
{
    IODispatcher dispatcher;
    // A bare TcpSocket has no callback to take over an accepted connection.
    TcpSocket listener;
    listener.SetDispatcher(&dispatcher);
    ASSERT_TRUE(listener.Bind(0));
    ASSERT_TRUE(listener.Listen(4));
    TestPeer client(dispatcher);
    client.receiveWhenConnected = true;
    ASSERT_TRUE(client.ConnectTo(listener.LocalPort()));
    ASSERT_TRUE(WaitUntil([&] { return client.Has(SocketEvent::Received); }));
    // The kernel completes the connection before it is accepted, so the client sees a successful
    // connect first and the close afterwards.
    EXPECT_EQ(client.events, std::vector<RecordedEvent>({kConnected, {SocketEvent::Received, 0}}));
}

TEST(Socket, FailedConnectIsReportedFromTheLoop)
{
    for (const FailingTarget& target : FailingTargets()) {
        SCOPED_TRACE(target.name);
        IODispatcher dispatcher;
        TestPeer client(dispatcher);
        ASSERT_TRUE(client.ConnectTo(target.port, target.address));
        // Work requested during the connect is accepted, since the outcome is not known yet. When
        // the connect fails it is dropped without an event of its own.
        EXPECT_TRUE(client.Send("lost\r\n"));
        EXPECT_TRUE(client.StartReceiving());
        EXPECT_TRUE(client.events.empty());
        ASSERT_TRUE(WaitUntil([&] { return !client.events.empty(); }));
        // Leaves time for a stray second event, which the exact comparison below would catch.
        RunEventLoopFor(50);
        EXPECT_EQ(client.events, std::vector<RecordedEvent>({{SocketEvent::ConnectDone, target.error}}));
        // None of the three activities may remain marked as running after the failure.
        EXPECT_EQ(client.Socket()->State().Value() & (kSocketConnecting | kSocketSending | kSocketReceiving), 0u);
    }
}

TEST(Socket, ConnectFailureIsDroppedWhenTheSocketGoesFirst)
{
    for (const FailingTarget& target : FailingTargets()) {
        SCOPED_TRACE(target.name);
        IODispatcher dispatcher;
        TestPeer client(dispatcher);
        ASSERT_TRUE(client.ConnectTo(target.port, target.address));
        // Deleted before the loop has run, so a failure that is already known must not be reported
        // for it. The peer itself lives on to record one.
        client.DeleteSocket();
        RunEventLoopFor(100);
        EXPECT_TRUE(client.events.empty());
    }
}

TEST(Socket, ConnectWithoutDispatcherCannotStart)
{
    TcpSocket socket;
    // Results come through the dispatcher, so without one the connect is refused at the start
    // instead of never being reported.
    EXPECT_FALSE(socket.Connect(Loopback(), 1));
}

TEST(Socket, SendAfterPeerResetFailsWithoutKillingTheProcess)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher, false);
    ASSERT_TRUE(pair.Open());
    // Lingering switched on with a time of zero makes close send a reset instead of an orderly
    // end.
    const linger reset{1, 0};
    ASSERT_EQ(setsockopt(pair.Server().Socket()->Handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    pair.Server().DeleteSocket();
    RunEventLoopFor(50);

    // The first write finds the reset, the second a broken pipe (SIGPIPE unless suppressed).
    ASSERT_TRUE(pair.client.Send("PRIVMSG #a :after the reset\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return pair.client.Count(SocketEvent::Failed) == 1; }));
    EXPECT_FALSE(pair.client.SendNow("QUIT\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return pair.client.Count(SocketEvent::Failed) == 2; }));
    // Each failed write reports once, with its own errno. SendNow returns false as well as leaving
    // an event for the loop.
    EXPECT_EQ(pair.client.events, std::vector<RecordedEvent>({kConnected,
                                                              {SocketEvent::Failed, ECONNRESET},
                                                              {SocketEvent::Failed, EPIPE}}));
    EXPECT_FALSE(pair.client.Socket()->State().IsSet(kSocketSending));
}

TEST(Socket, SendNowDuringALargePendingSendArrivesAfterItWhole)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher, false);
    ASSERT_TRUE(pair.Open());
    // More than the loopback buffers hold while the peer does not read.
    const std::string bulk = Pattern(24 << 20, 3);
    ASSERT_TRUE(pair.client.Send(bulk));
    RunEventLoopFor(200);
    // Shows that the bulk really is unfinished; otherwise the SendNow below would not meet a
    // pending send.
    ASSERT_FALSE(pair.client.Has(SocketEvent::AllSent));

    const std::string line = "PING LAG1700000000\r\n";
    // False means not written at once. The line is queued behind the bulk, so it cannot land in
    // the middle of it.
    EXPECT_FALSE(pair.client.SendNow(line));
    EXPECT_TRUE(pair.client.events.size() == 1);
    ASSERT_TRUE(pair.Server().StartReceiving());
    ASSERT_TRUE(WaitUntil([&] { return pair.Server().received.size() >= bulk.size() + line.size()
                                    && pair.client.Has(SocketEvent::AllSent); },
                          60000));
    EXPECT_TRUE(pair.Server().received == bulk + line);
    // The queued line joins the pending send, so both end in a single AllSent.
    EXPECT_EQ(pair.client.Count(SocketEvent::AllSent), 1);
}

TEST(Socket, SendNowWithNothingWaitingIsWrittenAtOnce)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher);
    ASSERT_TRUE(pair.Open());
    // True means that the bytes went out during the call, so there is nothing to report later.
    EXPECT_TRUE(pair.client.SendNow("QUIT :bye\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return pair.Server().received == "QUIT :bye\r\n"; }));
    RunEventLoopFor(50);
    EXPECT_EQ(pair.client.events, std::vector<RecordedEvent>{kConnected});
}

// One order of calls around a pending connect. The bytes must arrive in the order given, with
// afterConnect last; where that is empty, an empty Send is made.
struct PendingConnectCase {
    const char* name;
    std::vector<std::pair<bool, std::string>> whileConnecting;  // (SendNow, bytes)
    std::string afterConnect;
};

TEST(Socket, BytesGivenDuringAPendingConnectArrive)
{
    const PendingConnectCase cases[] = {
        {"one Send", {{false, "NICK a\r\n"}}, ""},
        {"Send, then Send once connected", {{false, "NICK a\r\n"}}, "USER b\r\n"},
        {"two Sends", {{false, "PASS x\r\n"}, {false, "NICK a\r\n"}}, "USER b\r\n"},
        {"SendNow", {{true, "QUIT :bye\r\n"}}, ""},
        {"Send, then SendNow", {{false, "NICK a\r\n"}, {true, "QUIT :bye\r\n"}}, "USER b\r\n"},
    };
    for (const PendingConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        IODispatcher dispatcher;
        TestPeer listener(dispatcher);
        TestPeer client(dispatcher);
        ASSERT_TRUE(listener.Listen());
        ASSERT_TRUE(client.ConnectTo(listener.Socket()->LocalPort()));
        std::string expected;
        for (const auto& [now, bytes] : c.whileConnecting) {
            // While connecting, Send returns true because queuing is its normal way, and SendNow
            // returns false because it could not write at once. Both keep the bytes.
            EXPECT_EQ(now ? client.SendNow(bytes) : client.Send(bytes), !now);
            expected += bytes;
        }
        ASSERT_TRUE(WaitUntil([&] { return client.Has(SocketEvent::ConnectDone) && !listener.accepted.empty(); }));
        // Only the first event is compared, because AllSent for the queued bytes may already have
        // followed it.
        EXPECT_EQ(client.events.front(), kConnected);
        EXPECT_TRUE(client.Send(c.afterConnect));
        expected += c.afterConnect;
        ASSERT_TRUE(WaitUntil([&] { return listener.accepted.front()->received.size() >= expected.size(); }));
        // The wait above ends as soon as enough bytes are in; this extra time lets bytes sent
        // twice arrive and fail the comparison.
        RunEventLoopFor(20);
        EXPECT_EQ(listener.accepted.front()->received, expected);
    }
}

TEST(Socket, ReceiveAskedForWhileConnectingStartsOnceConnected)
{
    IODispatcher dispatcher;
    TestPeer listener(dispatcher);
    TestPeer client(dispatcher);
    ASSERT_TRUE(listener.Listen());
    ASSERT_TRUE(client.ConnectTo(listener.Socket()->LocalPort()));
    // Remembered until the connect is done. Reading then starts by itself, and ConnectDone still
    // comes before the first Received.
    ASSERT_TRUE(client.StartReceiving());
    ASSERT_TRUE(WaitUntil([&] { return !listener.accepted.empty(); }));
    const std::string greeting = ":server NOTICE * :hello\r\n";
    ASSERT_TRUE(listener.accepted.front()->SendNow(greeting));
    ASSERT_TRUE(WaitUntil([&] { return client.received == greeting; }));
    EXPECT_EQ(client.events,
              std::vector<RecordedEvent>({kConnected, {SocketEvent::Received, std::intptr_t(greeting.size())}}));
}

// One way to make a socket report an event whose callback deletes that socket. The event must then
// be the last one the victim records.
struct DeleteCase {
    const char* name;
    SocketEvent event;
    // Sets up the pair so that the victim sees the event; returns the victim.
    std::function<TestPeer&(ConnectedPair&)> provoke;
};

TEST(Socket, SocketDeletedInsideItsOwnCallback)
{
    const DeleteCase cases[] = {
        {"data received", SocketEvent::Received,
         [](ConnectedPair& pair) -> TestPeer& {
             // Set before the data is sent, so the first report already triggers the deletion.
             pair.Server().deleteOn = SocketEvent::Received;
             pair.client.SendNow("PING x\r\n");
             return pair.Server();
         }},
        {"peer closed", SocketEvent::Received,
         [](ConnectedPair& pair) -> TestPeer& {
             pair.Server().deleteOn = SocketEvent::Received;
             pair.client.DeleteSocket();
             return pair.Server();
         }},
        {"send failed", SocketEvent::Failed,
         [](ConnectedPair& pair) -> TestPeer& {
             const linger reset{1, 0};
             setsockopt(pair.Server().Socket()->Handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
             pair.Server().DeleteSocket();
             // Lets the reset reach the client before it writes, so that the write fails.
             RunEventLoopFor(50);
             pair.client.deleteOn = SocketEvent::Failed;
             pair.client.Send("x");
             return pair.client;
         }},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        IODispatcher dispatcher;
        ConnectedPair pair(dispatcher);
        ASSERT_TRUE(pair.Open());
        TestPeer& victim = c.provoke(pair);
        // A null Socket() shows that the callback has run and deleted it. The code that made the
        // call must not touch the socket after the callback returns.
        ASSERT_TRUE(WaitUntil([&] { return victim.Socket() == nullptr; }));
        EXPECT_EQ(victim.events.back().event, c.event);
        // Counted after the deletion, so an event from leftover work for the dead socket shows up
        // as an increase.
        const std::size_t seen = victim.events.size();
        RunEventLoopFor(50);
        EXPECT_EQ(victim.events.size(), seen);
    }
}

TEST(Socket, SocketDeletedInsideItsConnectDone)
{
    IODispatcher dispatcher;
    TestPeer listener(dispatcher);
    ASSERT_TRUE(listener.Listen());
    std::vector<FailingTarget> targets = FailingTargets();
    // Adds a connect that succeeds, with error 0, to the failing ones, so deletion is covered for
    // both outcomes.
    targets.push_back({"listening port", Loopback(), listener.Socket()->LocalPort(), 0});
    for (const FailingTarget& target : targets) {
        SCOPED_TRACE(target.name);
        TestPeer client(dispatcher);
        client.deleteOn = SocketEvent::ConnectDone;
        ASSERT_TRUE(client.ConnectTo(target.port, target.address));
        // Leaves a queued send and a waiting receive, which would normally start right after
        // ConnectDone. With the socket deleted there, neither may run.
        client.Send("NICK a\r\n");
        client.StartReceiving();
        ASSERT_TRUE(WaitUntil([&] { return client.Socket() == nullptr; }));
        RunEventLoopFor(50);
        EXPECT_EQ(client.events, std::vector<RecordedEvent>({{SocketEvent::ConnectDone, target.error}}));
    }
}

TEST(Socket, AddressesOfASocketWithoutThem)
{
    TcpSocket unbound;
    // Failure is told by the text "ERROR" for an address and by 0 for a port, not by an exception.
    EXPECT_EQ(unbound.LocalAddress(), "ERROR");
    EXPECT_EQ(unbound.PeerAddress(), "ERROR");
    EXPECT_EQ(unbound.LocalPort(), 0);

    TcpSocket bound;
    // Port 0 lets the kernel choose one. The socket then has a local address, the wildcard, but
    // still no peer.
    ASSERT_TRUE(bound.Bind(0));
    EXPECT_EQ(bound.LocalAddress(), "0.0.0.0");
    EXPECT_NE(bound.LocalPort(), 0);
    EXPECT_EQ(bound.PeerAddress(), "ERROR");

    // With a handle of -1 each call has to fail by its return value.
    TcpSocket invalid(-1);
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.LocalAddress(), "ERROR");
    EXPECT_FALSE(invalid.Listen(1));
    char buffer[4];
    EXPECT_FALSE(invalid.Recv(buffer, sizeof buffer));
}

TEST(Socket, SetAddressTakesOnlyTextsThatConvert)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true}, {"10.1", true}, {"irc.example.org", false}, {"", false}, {"255.255.255.255", false},
    };
    TcpSocket socket;
    for (const auto& [text, converts] : cases)
        EXPECT_EQ(socket.SetAddress(text), converts) << text;
}

TEST(Socket, BindAllowsReuseAndLingersOff)
{
    TcpSocket socket;
    ASSERT_TRUE(socket.Bind(0));
    int reuse = 0;
    socklen_t length = sizeof reuse;
    ASSERT_EQ(getsockopt(socket.Handle(), SOL_SOCKET, SO_REUSEADDR, &reuse, &length), 0);
    EXPECT_NE(reuse, 0);
    // Starts with the opposite of the expected setting, so the check cannot pass on a value that
    // was never filled in. The same goes for reuse above.
    linger lingering{1, 1};
    // getsockopt also writes to the length, so it is set again for the larger type.
    length = sizeof lingering;
    ASSERT_EQ(getsockopt(socket.Handle(), SOL_SOCKET, SO_LINGER, &lingering, &length), 0);
    EXPECT_EQ(lingering.l_onoff, 0);
    EXPECT_NE(fcntl(socket.Handle(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(Socket, AcceptedSocketsCloseOnExecAndStartBlocking)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher, false);
    ASSERT_TRUE(pair.Open());
    const int handle = pair.Server().Socket()->Handle();
    // On Linux an accepted descriptor does not inherit this flag from the listener, so it has to
    // be set for each one.
    EXPECT_NE(fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
    // The pair is opened with false and nothing has been received yet. The kernel flag and the
    // socket's own state bit must agree.
    EXPECT_EQ(fcntl(handle, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_FALSE(pair.Server().Socket()->State().IsSet(kSocketNonBlocking));
}

// Holds the descriptor limit at the next free descriptor for its lifetime.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int open)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // Duplicating from 0 yields the lowest free number, which is closed again at once. If 0 to
        // 11 are in use, next is 12, and a limit of 12 allows numbers up to 11, so nothing more
        // can be opened. The argument must be an open descriptor.
        const int next = fcntl(open, F_DUPFD_CLOEXEC, 0);
        close(next);
        rlimit lowered = saved_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor may raise it
        // again. Descriptors that are already open keep working.
        lowered.rlim_cur = static_cast<rlim_t>(next);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST(Socket, ListenerOutOfDescriptorsPausesInsteadOfFailing)
{
    IODispatcher dispatcher;
    TestPeer listener(dispatcher);
    TestPeer first(dispatcher);
    TestPeer unreachable(dispatcher);
    TestPeer client(dispatcher);
    ASSERT_TRUE(listener.Listen());
    // Run every path once with descriptors to spare: the sanitizer's type
    // checks need one the first time they meet a path.
    ASSERT_TRUE(first.ConnectTo(listener.Socket()->LocalPort()));
    ASSERT_TRUE(unreachable.ConnectTo(6667, FailingTargets().back().address));
    ASSERT_TRUE(WaitUntil([&] { return listener.accepted.size() == 1 && !unreachable.events.empty(); }));
    RunEventLoopFor(1);
    std::vector<RecordedEvent> whileShort;
    {
        // Nothing is checked here: a failure message needs descriptors too.
        DescriptorLimit limit(listener.Socket()->Handle());
        // The client got its descriptor before the limit was lowered, so connecting needs no new
        // one. Accepting it does.
        client.ConnectTo(listener.Socket()->LocalPort());
        RunEventLoopFor(300);
        // Copied here and compared after the scope, when the limit has been lifted.
        whileShort = listener.events;
    }
    // Still the one Accepted from the warm-up: running short raises no Failed event.
    EXPECT_EQ(whileShort, std::vector<RecordedEvent>(1, {SocketEvent::Accepted, 0}));
    // The kernel completes the connection in the listener's queue, so the client is connected
    // although it has not been accepted.
    EXPECT_EQ(client.events, std::vector<RecordedEvent>{kConnected});
    // No new connection is made here, so the listener has to resume by itself and pick up the one
    // still waiting.
    ASSERT_TRUE(WaitUntil([&] { return listener.accepted.size() == 2; }));
    EXPECT_EQ(listener.events, std::vector<RecordedEvent>(2, {SocketEvent::Accepted, 0}));
}

TEST(Socket, FormattedLinesGoOutWithOutsideTextCut)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher);
    ASSERT_TRUE(pair.Open());
    const std::string token = "abc\r\nQUIT :injected";
    // The token ends at its CR, so the QUIT behind it never becomes a line of its own.
    EXPECT_TRUE(SendFormatted(*pair.client.Socket(), "PONG %s\r\n", token));
    // The explicit length of 9 carries the NUL into the argument, where the text is cut to "real".
    // The lines of both calls must arrive in call order.
    EXPECT_TRUE(SendFormattedAsync(*pair.client.Socket(), "NICK %s\r\nUSER %s %d * :%s\r\n", "nick\n", "user",
                                   8, std::string("real\0name", 9)));
    const std::string expected = "PONG abc\r\nNICK nick\r\nUSER user 8 * :real\r\n";
    ASSERT_TRUE(WaitUntil([&] { return pair.Server().received.size() >= expected.size(); }));
    EXPECT_EQ(pair.Server().received, expected);
}

}  // namespace
