// Name look-ups: the resolver's rules, the connection's own look-up across a
// server change, and the /DNS look-ups.
#include "tests/session/ConnectionTestSupport.h"

#include "session/IRCSession.h"
#include "settings/Server.h"
#include "tests/platform/socket/SocketTestPeer.h"

#include "platform/Address.h"
#include "platform/Text.h"
#include "session/commands/HostLookups.h"

#include <gtest/gtest.h>

namespace {

// Tests name look-ups at three levels: the HostResolver alone, a ServerConnection that connects by
// name, and the HostLookups behind /DNS. Most tests pass in a FakeQueries, which holds each query
// until the test calls its answer, so that late, cancelled and failed answers can be played in any
// order. The others use the real resolver on localhost and wait in the event loop. Results carry
// addresses as numbers, and AddressOf turns dotted text into that form for comparison.
std::uint32_t AddressOf(const char* dotted)
{
    std::uint32_t address = 0;
    ParseAddress(dotted, address);
    return address;
}

TEST(HostResolver, FirstIPv4AddressAndErrorCodes)
{
    struct Case {
        const char* name;
        QHostInfo info;
        LookupError error;
        const char* address;
    };
    const Case cases[] = {
        {"IPv4 only", FakeQueries::WithAddresses({"10.1.2.3", "10.9.9.9"}), LookupError::None, "10.1.2.3"},
        {"IPv6 first", FakeQueries::WithAddresses({"::1", "fe80::1", "127.0.0.1"}), LookupError::None, "127.0.0.1"},
        {"IPv6 only", FakeQueries::WithAddresses({"::1"}), LookupError::NotFound, nullptr},
        {"not found", FakeQueries::WithError(QHostInfo::HostNotFound), LookupError::NotFound, nullptr},
        {"other failure", FakeQueries::WithError(QHostInfo::UnknownError), LookupError::Other, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQueries queries;
        HostResolver resolver(queries);
        std::optional<LookupResult> answer;
        // The callback reads handle by reference, and handle has its value only once LookupHost
        // has returned. An answer given from inside the call would compare against an
        // uninitialized value.
        const HostLookupId handle = resolver.LookupHost("irc.example", [&](HostLookupId h, const LookupResult& r) {
            EXPECT_EQ(h, handle);
            answer = r;
        });
        ASSERT_EQ(queries.queries.size(), 1u);
        EXPECT_EQ(queries.queries[0].name, "irc.example");
        queries.queries[0].answer(c.info);
        // Stops the test if no answer came, since the lines below read through the optional.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->error, c.error);
        if (c.address) {
            EXPECT_EQ(answer->address, AddressOf(c.address));
        }
    }
}

// When an address has no name, QHostInfo gives the address text back as the host name. A "name"
// equal to the address asked for therefore means that nothing was found, and the result carries an
// empty name.
TEST(HostResolver, ReverseAnswerThatIsTheAddressTextFails)
{
    struct Case {
        QHostInfo info;
        LookupError error;
        std::string name;
    };
    const Case cases[] = {
        {FakeQueries::WithName("host.example"), LookupError::None, "host.example"},
        {FakeQueries::WithName("10.0.0.1"), LookupError::NotFound, ""},
        {FakeQueries::WithError(QHostInfo::HostNotFound), LookupError::NotFound, ""},
    };
    for (const Case& c : cases) {
        FakeQueries queries;
        HostResolver resolver(queries);
        std::optional<LookupResult> answer;
        resolver.LookupAddress(AddressOf("10.0.0.1"), [&](HostLookupId, const LookupResult& r) { answer = r; });
        ASSERT_EQ(queries.queries.size(), 1u);
        EXPECT_EQ(queries.queries[0].name, "10.0.0.1");
        queries.queries[0].answer(c.info);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->error, c.error) << c.name;
        EXPECT_EQ(answer->hostName, c.name);
    }
}

TEST(HostResolver, DottedNameIsNotLookedUpYetAnswersFromTheLoop)
{
    FakeQueries queries;
    HostResolver resolver(queries);
    std::vector<std::uint32_t> answers;
    resolver.LookupHost("127.1", [&](HostLookupId, const LookupResult& r) { answers.push_back(r.address); });
    const HostLookupId cancelled =
        resolver.LookupHost("10.0.0.1", [&](HostLookupId, const LookupResult& r) { answers.push_back(r.address); });
    resolver.abortHostLookup(cancelled);
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(WaitUntil([&] { return !answers.empty(); }));
    // Gives the cancelled look-up time to show itself, should its answer still be waiting in the
    // loop.
    RunEventLoopFor(20);
    EXPECT_EQ(answers, std::vector<std::uint32_t>{AddressOf("127.0.0.1")});
    EXPECT_TRUE(queries.queries.empty());
}

TEST(HostResolver, CancelledLookUpNeverAnswers)
{
    FakeQueries queries;
    HostResolver resolver(queries);
    int answers = 0;
    const HostLookupId handle = resolver.LookupHost("irc.example", [&](HostLookupId, const LookupResult&) { ++answers; });
    resolver.abortHostLookup(handle);
    EXPECT_TRUE(queries.queries[0].aborted);
    // The query is answered although it was aborted, as can happen when an answer is already on
    // its way. The resolver itself has to drop it.
    queries.queries[0].answer(FakeQueries::WithAddresses({"10.1.2.3"}));
    EXPECT_EQ(answers, 0);
}

TEST(ConnectionLookUp, ServerChangeDuringALookUpConnectsOnlyToTheNewServer)
{
    FakeQueries queries;
    ConnectionRig rig(&queries);
    TestPeer oldServer(rig.dispatcher);
    TestPeer newServer(rig.dispatcher);
    ASSERT_TRUE(oldServer.Listen() && newServer.Listen());
    ServerConnection& connection = rig.Make(Settings("old.invalid", oldServer.Socket()->LocalPort()));
    connection.Connect();
    ASSERT_EQ(queries.queries.size(), 1u);
    EXPECT_EQ(queries.queries[0].name, "old.invalid");
    // Kept now because the server change starts a look-up with a handle of its own.
    const HostLookupId oldHandle = connection.LookupHandle();

    connection.ChangeServer("new.invalid", newServer.Socket()->LocalPort());
    EXPECT_TRUE(queries.queries[0].aborted);
    ASSERT_EQ(queries.queries.size(), 2u);
    EXPECT_EQ(queries.queries[1].name, "new.invalid");
    EXPECT_TRUE(rig.sink.Called("captions Status: new.invalid | new.invalid"));
    EXPECT_TRUE(rig.sink.Called("clear channel list"));

    // Late answers for the old server: through the resolver, and straight in.
    queries.queries[0].answer(FakeQueries::WithAddresses({"127.0.0.1"}));
    // Goes around the resolver, which would have dropped the answer, to show that the connection
    // also compares the handle with the look-up it is waiting for.
    connection.OnHostResolved(oldHandle, LookupResult{LookupError::None, AddressOf("127.0.0.1"), {}});
    queries.queries[1].answer(FakeQueries::WithAddresses({"127.0.0.1"}));
    // Waiting for received data, and not just for the accepted socket, shows that the connection
    // went on to talk to the new server.
    ASSERT_TRUE(WaitUntil([&] { return !newServer.accepted.empty() && !newServer.accepted[0]->received.empty(); }));
    EXPECT_TRUE(oldServer.accepted.empty());
    EXPECT_EQ(connection.Session().ServerHost, "new.invalid");
    EXPECT_EQ(connection.Server().Port, std::to_string(newServer.Socket()->LocalPort()));
}

TEST(ConnectionLookUp, FailedLookUpPrintsTheResolverCodeAndStops)
{
    const std::pair<QHostInfo::HostInfoError, const char*> cases[] = {
        {QHostInfo::HostNotFound, "Cannot resolve nowhere.invalid (1)"},
        {QHostInfo::UnknownError, "Cannot resolve nowhere.invalid (2)"},
    };
    for (const auto& [error, text] : cases) {
        FakeQueries queries;
        ConnectionRig rig(&queries);
        TServer settings = Settings("nowhere.invalid", 6667);
        // Retry is chosen on purpose: the check that no timer runs would prove nothing with a
        // setting that does not reconnect.
        settings.FailureAction = FailureRetry;
        ServerConnection& connection = rig.Make(settings);
        connection.Connect();
        queries.queries[0].answer(FakeQueries::WithError(error));
        ASSERT_TRUE(rig.sink.Printed(text));
        EXPECT_EQ(rig.sink.Find(text)->kind, EvError);
        EXPECT_TRUE(rig.sink.Find(text)->noFilter);
        EXPECT_FALSE(connection.ReconnectTimer().isActive()) << "no retry after a failed look-up";
        // Zero stands for no look-up in progress.
        EXPECT_EQ(connection.LookupHandle(), 0u);
    }
}

TEST(ConnectionLookUp, RealResolverFindsLocalhost)
{
    ConnectionRig rig;
    TestPeer server(rig.dispatcher);
    ASSERT_TRUE(server.Listen());
    rig.Make(Settings("localhost", server.Socket()->LocalPort()));
    rig.connection->Connect();
    ASSERT_TRUE(WaitUntil([&] { return !server.accepted.empty() && !server.accepted[0]->received.empty(); }));
    // On many systems localhost also has the address ::1, and the IPv4 one must be the one used.
    EXPECT_EQ(rig.connection->Address(), AddressOf("127.0.0.1"));
}

// A connection with a HostLookups beside it. The look-ups find their connection through a callback
// that takes the server host, asked when the answer arrives, so a connection closed in the
// meantime is reported as null. The test plays that case with connectionGone, and askedFor records
// the hosts that were asked for.
struct DnsRig {
    explicit DnsRig(HostQueries* queries = nullptr)
        : rig(queries), lookups(*rig.resolver, [this](std::string_view host) -> ServerConnection* {
              askedFor.emplace_back(host);
              return connectionGone ? nullptr : rig.connection.get();
          })
    {
        rig.Make(Settings("IRC.Test", 6667));
    }

    // Checks the window, label and kind of each line on the way, so that the tests need to compare
    // the texts alone.
    std::vector<std::string> Printed() const
    {
        std::vector<std::string> texts;
        for (const RecordingSink::Line& l : rig.sink.lines) {
            EXPECT_EQ(l.where, "current");
            EXPECT_EQ(l.label, Label("DNS"));
            EXPECT_EQ(l.kind, EvLocal);
            texts.push_back(l.text);
        }
        return texts;
    }

    ConnectionRig rig;
    // Must come after rig, whose resolver it is given. It is also destroyed first, while that
    // resolver is still there to cancel what is pending.
    HostLookups lookups;
    std::vector<std::string> askedFor;
    bool connectionGone = false;
};

TEST(HostLookups, PrintsTheAnswerForTheAskingConnection)
{
    struct Case {
        const char* query;
        QHostInfo answer;
        const char* printed;
    };
    const Case cases[] = {
        {"irc.example", FakeQueries::WithAddresses({"::1", "10.1.2.3"}), "Resolved irc.example to 10.1.2.3"},
        {"10.0.0.1", FakeQueries::WithName("host.example"), "Resolved 10.0.0.1 to host.example"},
        {"10.0.0.1", FakeQueries::WithName("10.0.0.1"), "Cannot resolve 10.0.0.1"},
        {"nowhere.invalid", FakeQueries::WithError(QHostInfo::HostNotFound), "Cannot resolve nowhere.invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        FakeQueries queries;
        DnsRig dns(&queries);
        dns.lookups.LookupHost(c.query, *dns.rig.connection);
        ASSERT_EQ(queries.queries.size(), 1u);
        EXPECT_EQ(queries.queries[0].name, c.query);
        queries.queries[0].answer(c.answer);
        EXPECT_EQ(dns.Printed(), (std::vector<std::string>{"Looking up " + std::string(c.query), c.printed}));
        EXPECT_EQ(dns.askedFor, std::vector<std::string>{"IRC.Test"});
        EXPECT_EQ(dns.lookups.PendingCount(), 0u);
    }
}

TEST(HostLookups, ConnectionGoneBeforeTheAnswerGetsNothing)
{
    FakeQueries queries;
    DnsRig dns(&queries);
    dns.lookups.LookupHost("irc.example", *dns.rig.connection);
    dns.lookups.LookupHost("other.example", *dns.rig.connection);
    dns.connectionGone = true;
    // The look-up leaves the list even though there is nobody to print to, so one of the two
    // remains pending.
    queries.queries[0].answer(FakeQueries::WithAddresses({"10.1.2.3"}));
    EXPECT_EQ(dns.Printed(), (std::vector<std::string>{"Looking up irc.example", "Looking up other.example"}));
    EXPECT_EQ(dns.lookups.PendingCount(), 1u);

    // An answer nobody waits for changes nothing; what is left is cancelled at the end.
    dns.lookups.LookupDone(12345, LookupResult{});
    EXPECT_EQ(dns.lookups.PendingCount(), 1u);
    dns.connectionGone = false;
}

TEST(HostLookups, PendingLookUpsAreCancelledWithTheList)
{
    // Declared outside the block so that it outlives the rig, and the aborted mark can be read
    // after the look-ups are gone.
    FakeQueries queries;
    {
        DnsRig dns(&queries);
        dns.lookups.LookupHost("irc.example", *dns.rig.connection);
    }
    ASSERT_EQ(queries.queries.size(), 1u);
    EXPECT_TRUE(queries.queries[0].aborted);
}

TEST(HostLookups, RealResolverBothWays)
{
    DnsRig dns;
    dns.lookups.LookupHost("localhost", *dns.rig.connection);
    dns.lookups.LookupHost("127.0.0.1", *dns.rig.connection);
    ASSERT_TRUE(WaitUntil([&] { return dns.lookups.PendingCount() == 0; }, 10000));
    const std::vector<std::string> printed = dns.Printed();
    // Two lines announce the look-ups and two give the results.
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "Resolved localhost to 127.0.0.1"), 1);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "Resolved 127.0.0.1 to localhost"), 1);
}

}  // namespace
