// Two bridges negotiating over a real server: alice invites bob, who is
// either free or already in a session.
#include "dcc/LumikoBridge.h"
#include "session/ConnectionContext.h"
#include "tests/dcc/LumikoTestSupport.h"
#include "tests/session/ModelTestSupport.h"
#include "tests/session/NgircdClient.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Client = NgircdClient<HeadlessHost>;

// Hands each connection's calls to its own bridge.
class BridgePerConnection : public Lumiko {
public:
    // Only one Lumiko can be installed at a time, so this router takes that place and picks the
    // bridge by connection.
    BridgePerConnection() { Install(this); }
    ~BridgePerConnection() override { Install(nullptr); }

    // The pointers are not owned. A connection needs its entry before any call is routed for it,
    // since at() throws std::out_of_range for an unknown key.
    std::map<const ConnectionContext*, LumikoBridge*> bridges;

    bool IsAvailable() const override { return true; }
    void SendRequest(ConnectionContext& connection, std::string_view nick) override
    {
        bridges.at(&connection)->SendRequest(connection, nick);
    }
    void AcceptRequest(ConnectionContext& connection, std::string_view nick) override
    {
        bridges.at(&connection)->AcceptRequest(connection, nick);
    }
    // The bridge's result is passed back unchanged, so the caller acts on it as if that bridge
    // were installed directly.
    int HandleDccChat(ConnectionContext& connection, std::string_view word, const HostMask& sender,
                      std::uint32_t address) override
    {
        return bridges.at(&connection)->HandleDccChat(connection, word, sender, address);
    }
    void HandleCtcp(ConnectionContext& connection, const HostMask& sender, std::string_view args) override
    {
        bridges.at(&connection)->HandleCtcp(connection, sender, args);
    }
};

// The parameter says whether bob is already in a session when the invite reaches him.
class LumikoNgircd : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.Loaded());
        ASSERT_TRUE(started && alice.registered && bob.registered) << server.Output();
        onRequest = Preferences.GetOnLumikoRequest();
        // Lets bob's bridge accept the invite at once, with nobody there to answer a question.
        Preferences.SetOnLumikoRequest(0);
        routing.bridges[alice.rig.connection.get()] = &aliceBridge;
        routing.bridges[bob.rig.connection.get()] = &bobBridge;
    }
    void TearDown() override { Preferences.SetOnLumikoRequest(onRequest); }

    bool Logged(const std::string& line)
    {
        // The steps arrive through the server at their own pace, so the log is polled rather than
        // read once.
        return WaitUntil([&] { return standIn.Logged(line); });
    }

    ScriptEventStub scripts;
    LumikoStandIn standIn;
    // Handles 1 and 2.
    LumikoBridge aliceBridge{LumikoStandIn::Path()};
    // Must stay after aliceBridge: handles are numbered in order of creation, and the expected log
    // lines take 1 for alice and 2 for bob.
    LumikoBridge bobBridge{LumikoStandIn::Path()};
    // Declared after both bridges, so it uninstalls itself before they are destroyed.
    BridgePerConnection routing;
    NgircdServer server;
    // Starts the server during member initialization, before the two clients below sign on to it.
    bool started = server.Start();
    Client alice{server, "alice"};
    Client bob{server, "bob"};
    std::uint8_t onRequest = 0;
};

TEST_P(LumikoNgircd, TheWholeExchange)
{
    // If bob is free he answers A, alice offers, and bob connects: "2 Connect", then "1 Invite".
    // If he is in a session he answers C and offers himself, so the roles swap to "1 Connect" and
    // "2 Invite".
    const bool bobInSession = GetParam();
    standIn.Set("Lumiko_IsConnected", bobInSession ? 1 : 0);
    alice.Run("DCC LUMIKO bob");
    ASSERT_TRUE(alice.WaitPrinted("current|-|bob has accepted your invite on Lumiko|DCC"));
    // The side that offers admits; the other connects.
    const std::string offering = bobInSession ? "2" : "1";
    const std::string answering = bobInSession ? "1" : "2";
    EXPECT_TRUE(Logged(answering + " Connect 127.0.0.1"));
    EXPECT_TRUE(Logged(offering + " Invite 127.0.0.1"));
    EXPECT_TRUE(Logged(offering + " Show"));
    EXPECT_TRUE(Logged(answering + " Show"));
    // Read without waiting, as both nicks are expected to be set by the time both Show lines are
    // logged.
    EXPECT_TRUE(standIn.Logged("1 SetNick alice"));
    EXPECT_TRUE(standIn.Logged("2 SetNick bob"));
    for (const Client* client : {&alice, &bob})
        for (const RecordingSink::Line& line : client->rig.sink.lines)
            EXPECT_NE(line.kind, EvError) << line.text;
}

INSTANTIATE_TEST_SUITE_P(BobFreeOrInASession, LumikoNgircd, testing::Bool());

TEST(LumikoNgircdAlone, AnUnaskedAnswerReachesNoProgram)
{
    ScriptEventStub scripts;
    LumikoStandIn standIn;
    LumikoBridge bridge{LumikoStandIn::Path()};
    Lumiko::Install(&bridge);
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    Client bob{server, "bob"};
    // A bare client with no bridge, so it can send answers and offers that bob never asked for.
    RawIrcClient mallory;
    ASSERT_TRUE(bob.registered && mallory.SignOn(server.Port(), "mallory"));
    // Drops the sign-on lines, so the count below covers only what mallory's messages print.
    bob.Forget();
    for (const char* request : {"LUMIKO A", "LUMIKO C", "DCC CHAT LUMIKO_R 2130706433 5900",
                                "DCC CHAT LUMIKO_A 2130706433 5900", "PING end"})
        mallory.Send(std::string("PRIVMSG bob :\x01") + request + "\x01");
    // Handled in order: the PING's notice line comes after the others.
    ASSERT_TRUE(bob.WaitPrinted("current|-|Received CTCP PING from mallory|CTCP"));
    EXPECT_EQ(bob.rig.sink.lines.size(), 1U) << "only the PING is announced";
    // Only the bridge's own Create is logged; no Start, Connect or Invite followed from the four
    // unasked messages.
    EXPECT_EQ(standIn.Log(), "1 Create\n");
    Lumiko::Install(nullptr);
}

}  // namespace
