/*
 * Checks which sockets an IODispatcher serves: its table has a fixed capacity, an entry is held
 * only while a socket watches something, and events reach only the sockets and bits registered
 * there. TestPeer owns a socket and records what is reported to it, so an empty events list means
 * that nothing was delivered. Listeners often sit on a dispatcher of their own to keep them from
 * taking an entry in the table under test. Connections finish only while the event loop runs.
 */
#include "tests/platform/socket/SocketTestPeer.h"

#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <poll.h>

namespace {

bool Readable(const Socket& socket)
{
    pollfd waiting{socket.Handle(), POLLIN, 0};
    // Waits in the kernel for up to five seconds without running the event loop, so the data stays
    // unread and the test can call Dispatch itself.
    return poll(&waiting, 1, 5000) == 1;
}

TEST(IODispatcher, FullTableLeavesTheNextSocketDeafUntilAnEntryIsFreed)
{
    IODispatcher servers;
    IODispatcher small(4);
    TestPeer listener(servers);
    ASSERT_TRUE(listener.Listen());
    const std::uint16_t port = listener.Socket()->LocalPort();

    std::vector<std::unique_ptr<TestPeer>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<TestPeer>(small));
        // Keeps the client watching for data after its connect is done, so its entry stays taken.
        // Without this the four entries would be free again and the next socket would be served.
        clients.back()->receiveWhenConnected = true;
        ASSERT_TRUE(clients.back()->ConnectTo(port));
    }
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->Has(SocketEvent::ConnectDone); });
    }));

    TestPeer deaf(small);
    // Starting the connect succeeds even though the table is full; only the reports are missing.
    ASSERT_TRUE(deaf.ConnectTo(port));
    RunEventLoopFor(200);
    EXPECT_TRUE(deaf.events.empty());

    // Destroying a client frees its entry. The next socket to ask gets it; the deaf one is not
    // picked up afterwards, as the last check shows.
    clients.front().reset();
    TestPeer late(small);
    ASSERT_TRUE(late.ConnectTo(port));
    ASSERT_TRUE(WaitUntil([&] { return late.Has(SocketEvent::ConnectDone); }));
    EXPECT_TRUE(deaf.events.empty());
}

TEST(IODispatcher, SocketsWatchingNothingHoldNoEntry)
{
    IODispatcher servers;
    IODispatcher single(1);
    TestPeer listener(servers);
    ASSERT_TRUE(listener.Listen());
    TestPeer first(single);
    ASSERT_TRUE(first.ConnectTo(listener.Socket()->LocalPort()));
    // The wait comes before the second connect because the single entry is released only once the
    // first connect has been reported.
    ASSERT_TRUE(WaitUntil([&] { return first.Has(SocketEvent::ConnectDone); }));
    TestPeer second(single);
    ASSERT_TRUE(second.ConnectTo(listener.Socket()->LocalPort()));
    ASSERT_TRUE(WaitUntil([&] { return second.Has(SocketEvent::ConnectDone); }));
}

TEST(IODispatcher, DispatchReachesOnlyWatchedBitsOfKnownSockets)
{
    IODispatcher dispatcher;
    ConnectedPair pair(dispatcher);
    ASSERT_TRUE(pair.Open());
    TestPeer& server = pair.Server();
    ASSERT_TRUE(pair.client.SendNow("PING x\r\n"));
    // The data must have arrived before the ignored calls below, or their silence would prove
    // nothing.
    ASSERT_TRUE(Readable(*server.Socket()));

    TcpSocket unwatched;
    unwatched.SetDispatcher(&dispatcher);
    // Deleted while its address is kept: Dispatch has to look a socket up by pointer value and
    // must not dereference one it does not find.
    Socket* gone = new TcpSocket;
    gone->SetDispatcher(&dispatcher);
    delete gone;

    // The first four rows name a watched socket with bits it does not watch, the others a socket
    // without an entry.
    const std::pair<Socket*, std::uint32_t> ignored[] = {
        {server.Socket(), kWatchWrite},   {server.Socket(), kWatchAccept}, {server.Socket(), kWatchConnect},
        {server.Socket(), 0},             {&unwatched, kWatchRead},        {gone, kWatchRead},
        {nullptr, kWatchRead},
    };
    for (const auto& [socket, bits] : ignored)
        dispatcher.Dispatch(socket, bits);
    EXPECT_TRUE(server.events.empty());

    // Delivered inside the call, without the loop: one event with the 8 bytes of "PING x\r\n",
    // still unread after the ignored calls.
    dispatcher.Dispatch(server.Socket(), kWatchRead);
    EXPECT_EQ(server.events, std::vector<RecordedEvent>({{SocketEvent::Received, 8}}));
    EXPECT_EQ(server.received, "PING x\r\n");
}

TEST(IODispatcher, WatchIgnoresSocketsBoundElsewhere)
{
    IODispatcher dispatcher;
    IODispatcher other;
    ConnectedPair pair(other);
    ASSERT_TRUE(pair.Open());
    ASSERT_TRUE(pair.client.SendNow("x"));
    ASSERT_TRUE(Readable(*pair.Server().Socket()));
    // The socket belongs to the other dispatcher, so this adds no entry and the Dispatch below
    // finds nothing to serve.
    dispatcher.Watch(pair.Server().Socket(), kWatchRead);
    dispatcher.Dispatch(pair.Server().Socket(), kWatchRead);
    EXPECT_TRUE(pair.Server().events.empty());
}

TEST(IODispatcher, SocketsOutlivingTheDispatcherAreDetached)
{
    IODispatcher servers;
    TestPeer listener(servers);
    ASSERT_TRUE(listener.Listen());

    // Held by pointer so that it can be destroyed while its sockets live on.
    auto dispatcher = std::make_unique<IODispatcher>();
    TestPeer connected(*dispatcher);
    TestPeer idle(*dispatcher);
    connected.receiveWhenConnected = true;
    ASSERT_TRUE(connected.ConnectTo(listener.Socket()->LocalPort()));
    ASSERT_TRUE(WaitUntil([&] { return connected.Has(SocketEvent::ConnectDone) && !listener.accepted.empty(); }));
    TestPeer pending(*dispatcher);
    // The loop does not run between this connect and the reset, so its failure cannot have been
    // reported yet and must now never be.
    ASSERT_TRUE(pending.ConnectTo(ClosedPort()));

    dispatcher.reset();
    // Gives the detached socket something to read, which must not be reported.
    listener.accepted.front()->SendNow("late\r\n");
    // Sending and receiving are still accepted without a dispatcher, but a new connect is refused.
    EXPECT_TRUE(connected.Send("x"));
    EXPECT_TRUE(idle.StartReceiving());
    EXPECT_FALSE(idle.ConnectTo(listener.Socket()->LocalPort()));
    RunEventLoopFor(100);
    EXPECT_EQ(connected.events.size(), 1u);
    EXPECT_TRUE(pending.events.empty());
    EXPECT_TRUE(idle.events.empty());
    // Deleting a detached socket must not reach back to the destroyed dispatcher.
    connected.DeleteSocket();
    pending.DeleteSocket();
    idle.DeleteSocket();
}

}  // namespace
