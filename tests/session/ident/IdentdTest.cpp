// The ident server on a free port, asked by loopback clients.
#include "tests/platform/socket/SocketTestPeer.h"

#include "session/ident/Identd.h"
#include "tests/support/Ngircd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs TIdentd against real loopback sockets. IdentRig starts the server on a free port, Client
// connects peers to it, and Ask sends one request and returns the bytes that answer it. The server
// listens only while a user is registered, so the tests call AddUser before they connect. Requests
// name the client's port first and the server's port, here 6667, second. Server and clients share
// one event loop in one thread, so results are awaited with WaitUntil or RunEventLoopFor.
constexpr std::uint16_t kServerPort = 6667;

struct IdentRig {
    explicit IdentRig(int lifetimeMs = TIdentd::kDefaultLifetimeMs)
        : port(static_cast<std::uint16_t>(FreeLoopbackPort())), identd(dispatcher, port, lifetimeMs)
    {
    }

    // A client connected from the given local address, receiving.
    TestPeer& Client(const char* from = "127.0.0.1")
    {
        std::unique_ptr<TcpSocket> socket = std::make_unique<TcpSocket>();
        // Compared as text, since two pointers to equal literals need not be equal.
        if (std::string_view(from) != "127.0.0.1") {
            // Binding before the connect fixes the source address the server sees. The port stays
            // 0 in the zeroed struct, so the system picks a free one.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
            socket = std::make_unique<TcpSocket>(fd);
        }
        // Held by pointer, so a reference returned earlier stays valid when the vector grows.
        clients.push_back(std::make_unique<TestPeer>(dispatcher, std::move(socket)));
        TestPeer& client = *clients.back();
        client.receiveWhenConnected = true;
        EXPECT_TRUE(client.ConnectTo(port));
        // A TCP connect can finish before the server has accepted, so tests that depend on the
        // accept also wait for ConnectionCount.
        EXPECT_TRUE(WaitUntil([&] { return client.Has(SocketEvent::ConnectDone); }));
        return client;
    }
    // The reply to a request, once its line end has come.
    std::string Ask(TestPeer& client, const std::string& request)
    {
        // The search starts after what earlier requests brought. With one 34-byte reply already
        // received, before is 34 and only newer bytes are searched and returned. If no line end
        // comes, the partial text is returned and the caller's comparison fails.
        const std::size_t before = client.received.size();
        client.Send(request);
        WaitUntil([&] { return client.received.find("\r\n", before) != std::string::npos; });
        return client.received.substr(before);
    }
    static bool ClosedByServer(const TestPeer& client)
    {
        // A close arrives as a Received event without bytes, so this can only hold for a client
        // that was never sent a reply.
        return WaitUntil([&] { return client.Has(SocketEvent::Received) && client.received.empty(); });
    }

    // The order matters: identd is built from dispatcher and port, and clients, declared last, are
    // destroyed before the dispatcher they were built with.
    IODispatcher dispatcher;
    std::uint16_t port;
    TIdentd identd;
    std::vector<std::unique_ptr<TestPeer>> clients;
};

TEST(Identd, AnswersOnlyTheServerOfARegisteredConnection)
{
    IdentRig rig;
    rig.identd.AddUser(6193, "u1", Loopback(), kServerPort);
    rig.identd.AddUser(6195, "first", Loopback(), kServerPort);
    // The same port pair is registered twice, and the earlier entry must keep answering.
    rig.identd.AddUser(6195, "second", Loopback(), kServerPort);
    ASSERT_TRUE(rig.identd.IsListening());

    // The reply repeats the request as it was spaced and ends in CR LF even after a bare LF. A
    // line that does not parse, or a port too large for 64 bits, gets NO-USER like an unknown
    // pair.
    const std::pair<std::string, std::string> cases[] = {
        {"6193 , 6667\r\n", "6193 , 6667 : USERID : UNIX : u1\r\n"},
        {"6193,6667\r\n", "6193,6667 : USERID : UNIX : u1\r\n"},
        {"6193 , 6667\n", "6193 , 6667 : USERID : UNIX : u1\r\n"},
        {"6195 , 6667\r\n", "6195 , 6667 : USERID : UNIX : first\r\n"},
        {"6194 , 6667\r\n", "6194 , 6667 : ERROR : NO-USER\r\n"},
        {"6193 , 7000\r\n", "6193 , 7000 : ERROR : NO-USER\r\n"},
        {"6193\r\n", "6193 : ERROR : NO-USER\r\n"},
        {"hello\r\n", "hello : ERROR : NO-USER\r\n"},
        {"99999999999999999999 , 6667\r\n", "99999999999999999999 , 6667 : ERROR : NO-USER\r\n"},
    };
    // One connection serves the whole table, so an error reply must not close it.
    TestPeer& client = rig.Client();
    for (const auto& [request, reply] : cases)
        EXPECT_EQ(rig.Ask(client, request), reply) << request;

    // The pair is registered for Loopback(), so the same request from another address must not
    // reveal the user.
    TestPeer& elsewhere = rig.Client("127.0.0.2");
    EXPECT_EQ(rig.Ask(elsewhere, "6193 , 6667\r\n"), "6193 , 6667 : ERROR : NO-USER\r\n");
    EXPECT_EQ(rig.identd.FindUser(6195), "first");
}

TEST(Identd, RequestSplitOverChunksIsAnsweredOnce)
{
    IdentRig rig;
    rig.identd.AddUser(6193, "u1", Loopback(), kServerPort);
    TestPeer& client = rig.Client();
    client.SendNow("6193 ,");
    // Lets the server read the first half by itself before the rest is sent.
    RunEventLoopFor(50);
    EXPECT_EQ(rig.Ask(client, " 6667\r\n"), "6193 , 6667 : USERID : UNIX : u1\r\n");
    // Ask stops at the first line end, so a second reply would only show up after more time.
    RunEventLoopFor(50);
    EXPECT_EQ(client.received, "6193 , 6667 : USERID : UNIX : u1\r\n");
}

TEST(Identd, ListensWhileRegisteredAndKeepsOpenConnections)
{
    IdentRig rig;
    EXPECT_FALSE(rig.identd.IsListening());
    rig.identd.AddUser(6193, "u1", Loopback(), kServerPort);
    TestPeer& client = rig.Client();
    // The accept must come first: a connection still waiting in the backlog would be lost when the
    // listener closes.
    ASSERT_TRUE(WaitUntil([&] { return rig.identd.ConnectionCount() == 1; }));

    // Removing the last user closes the listener but not the accepted connection, which now gets
    // NO-USER.
    rig.identd.RemoveUser(6193);
    EXPECT_FALSE(rig.identd.IsListening());
    EXPECT_EQ(rig.Ask(client, "6193 , 6667\r\n"), "6193 , 6667 : ERROR : NO-USER\r\n");
    TestPeer refused(rig.dispatcher);
    refused.ConnectTo(rig.port);
    ASSERT_TRUE(WaitUntil([&] { return refused.Has(SocketEvent::ConnectDone); }));
    EXPECT_EQ(refused.events.front(), (RecordedEvent{SocketEvent::ConnectDone, ECONNREFUSED}));

    // Listening again while an accepted connection is still open.
    rig.identd.AddUser(6194, "u2", Loopback(), kServerPort);
    EXPECT_TRUE(rig.identd.IsListening());
    EXPECT_EQ(rig.Ask(rig.Client(), "6194 , 6667\r\n"), "6194 , 6667 : USERID : UNIX : u2\r\n");
    // The client accepted before RemoveUser and the one just connected.
    EXPECT_EQ(rig.identd.ConnectionCount(), 2u);
}

TEST(Identd, PortThatCannotBeBoundIsSilentAndTriedAgain)
{
    IdentRig rig;
    {
        // Holds the port until the inner block ends, so AddUser cannot listen but must still
        // register the user.
        TcpSocket holder;
        ASSERT_TRUE(holder.Bind(rig.port) && holder.Listen(1));
        rig.identd.AddUser(6193, "u1", Loopback(), kServerPort);
        EXPECT_FALSE(rig.identd.IsListening());
        EXPECT_EQ(rig.identd.FindUser(6193), "u1");
    }
    // The port is free again, and this next registration is what makes the server retry.
    rig.identd.AddUser(6194, "u2", Loopback(), kServerPort);
    EXPECT_TRUE(rig.identd.IsListening());
}

TEST(Identd, BoundsRequestsConnectionsAndIdleTime)
{
    IdentRig rig;
    rig.identd.AddUser(6193, "u1", Loopback(), kServerPort);
    TestPeer& flooding = rig.Client();
    // One byte over the limit and no line end: the server closes without replying.
    flooding.Send(std::string(TIdentd::kMaxRequest + 1, '1'));
    EXPECT_TRUE(IdentRig::ClosedByServer(flooding)) << "no line end within the bound";

    // The flooding client is already closed and takes no place, so this loop fills the server
    // exactly.
    for (std::size_t i = 1; i <= TIdentd::kMaxConnections; ++i)
        rig.Client();
    ASSERT_TRUE(WaitUntil([&] { return rig.identd.ConnectionCount() == TIdentd::kMaxConnections; }));
    TestPeer& extra = rig.Client();
    EXPECT_TRUE(IdentRig::ClosedByServer(extra));
    EXPECT_EQ(rig.identd.ConnectionCount(), TIdentd::kMaxConnections);
    // clients[0] is the flooding one, so clients[1] is the first of those that filled the server.
    // It must still be served after the extra one was turned away.
    EXPECT_EQ(rig.Ask(*rig.clients[1], "6193 , 6667\r\n"), "6193 , 6667 : USERID : UNIX : u1\r\n");

    IdentRig quick(100);
    quick.identd.AddUser(6193, "u1", Loopback(), kServerPort);
    EXPECT_TRUE(IdentRig::ClosedByServer(quick.Client())) << "idle connections are closed";
    EXPECT_TRUE(WaitUntil([&] { return quick.identd.ConnectionCount() == 0; }));
}

TEST(Identd, APeerThatAsksAndNeverReadsIsClosed)
{
    IdentRig rig;
    rig.identd.AddUser(6193, "u1", Loopback(), kServerPort);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    // Set before connecting, so that the small buffer already limits the window offered to the
    // server.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(rig.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // The server runs in this same thread, so a blocking send on a full socket would stop it from
    // ever closing the connection.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    ASSERT_TRUE(WaitUntil([&] { return rig.identd.ConnectionCount() == 1; }));

    // Each request comes back in its reply: long ones fill the way back soon.
    std::string requests;
    // 200 lines of 252 bytes make 50,400 bytes for each send.
    for (int i = 0; i < 200; ++i)
        requests += std::string(250, 'x') + "\r\n";
    // Every poll sends again until the server drops the connection. MSG_NOSIGNAL keeps a send
    // after that close from ending the test process with SIGPIPE.
    EXPECT_TRUE(WaitUntil(
        [&] {
            ::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
            return rig.identd.ConnectionCount() == 0;
        },
        20000))
        << "the replies it leaves unread are bounded";
    ::close(fd);
}

TEST(Identd, RequestsDoNotExtendAConnectionsLife)
{
    IdentRig quick(300);
    quick.identd.AddUser(6193, "u1", Loopback(), kServerPort);
    TestPeer& client = quick.Client();
    // Without this wait the loop below could see a count of 0 before the accept and end at once,
    // proving nothing.
    ASSERT_TRUE(WaitUntil([&] { return quick.identd.ConnectionCount() == 1; }));
    // A request every 50 ms, well within the 300 ms, for up to 3 s.
    for (int i = 0; i < 60 && quick.identd.ConnectionCount() == 1; ++i) {
        client.Send("6193 , 6667\r\n");
        RunEventLoopFor(50);
    }
    // If requests renewed the lifetime, the connection would still be open after all 60 rounds.
    EXPECT_EQ(quick.identd.ConnectionCount(), 0u);
}

}  // namespace
