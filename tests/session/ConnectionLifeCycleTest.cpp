// Life-cycle rules that a scripted peer shows best: the welcome, nick
// retries, the lines of a registration, retry pacing, port texts, a socket
// replaced while lines are handled, and the QUIT of the final close.
#include "tests/session/ConnectionTestSupport.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/platform/socket/SocketTestPeer.h"

#include "platform/socket/TcpSocket.h"
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// The 44 bytes a connection writes when its first nick is velkotest and no password or flags are
// set. Tests use it as the exact prefix of what the peer received, and Connect waits for its
// length.
const std::string kRegistration = "NICK velkotest\r\nUSER vuser 0 * :Velko Test\r\n";

// The base is built before listener and destroyed after it, so the accepted peers go while the
// connection and its sink still exist. A test that passes queries must declare them before the
// rig, so that they outlive the connection using them.
struct PeerRig : ConnectionRig {
    explicit PeerRig(HostQueries* queries = nullptr) : ConnectionRig(queries), listener(dispatcher)
    {
        // Listening starts in the constructor because tests read Port() for their settings before
        // they make the connection.
        listener.Listen();
    }

    int Port() const { return listener.Socket()->LocalPort(); }
    // Declaring Make here hides the base's function of that name, hence the explicit forward. The
    // default timings are the manual ones; a test about pacing passes its own.
    ServerConnection& Make(TServer settings, ConnectionTimings timings = ManualTimings())
    {
        return ConnectionRig::Make(settings, timings);
    }
    ServerConnection& Make() { return Make(Settings("127.0.0.1", Port())); }
    // Needs a prior Make whose first nick is velkotest and whose host needs no look-up to be
    // answered. The wait compares lengths, not text, and tests for an accepted peer first, since
    // Peer() must not be called on an empty list.
    bool Connect()
    {
        connection->Connect();
        return WaitUntil([&] { return !listener.accepted.empty() && Peer().received.size() >= kRegistration.size(); });
    }
    // The newest accepted link, so after a reconnect this is the second peer and not the first. It
    // needs at least one accepted connection.
    TestPeer& Peer() { return *listener.accepted.back(); }
    // Lines are handled in the order they arrive, so once END shows up in the raw lines everything
    // in front of it has been handled. The bytes must end with a line end, or END would be glued
    // to the last line and not be found.
    bool SendAndWait(const std::string& bytes)
    {
        Peer().SendNow(bytes + "END\r\n");
        return WaitUntil([&] { return sink.SawRaw("END"); });
    }

    TestPeer listener;
};

// Drives one 001 through the whole welcome. The peer greets the user as "me" although velkotest
// was asked for, so each later "me" proves that the nick is taken from the server's line and not
// from the settings.
TEST(ConnectionWelcome, SendsTheOnConnectCommandsThenItsWhoThenTheJoinsAndPrintsLast)
{
    ScriptEventStub scripts;
    PeerRig rig;
    TServer settings = Settings("127.0.0.1", rig.Port());
    settings.Commands = {"QUOTE MODE me +x", "MSG NickServ identify"};
    settings.Channels = {"#a", "#b"};
    ServerConnection& connection = rig.Make(settings);
    ASSERT_TRUE(rig.Connect());
    // Set by hand, as if a lag ping were still unanswered, so that the check below can show the
    // welcome clearing it.
    connection.Queue().LagFlags().Set(LAG_PING_OUTSTANDING);

    ASSERT_TRUE(rig.SendAndWait(":srv 001 me :Welcome home\r\n"));
    EXPECT_EQ(connection.Session().Nick, "me");
    EXPECT_TRUE(rig.Registered());
    EXPECT_FALSE(connection.Queue().LagFlags().IsSet(LAG_PING_OUTSTANDING));
    // The user's lines go ahead of Velko's own; the channels, in one JOIN,
    // after the welcome's announcements.
    EXPECT_TRUE(WaitUntil([&] { return rig.Peer().received.find("JOIN") != std::string::npos; }));
    // Comparing the whole stream pins the order and also shows that nothing else was written:
    // QUOTE passes its text on raw, MSG becomes a PRIVMSG, and both channels share one JOIN.
    EXPECT_EQ(rig.Peer().received,
              kRegistration + "MODE me +x\r\nPRIVMSG NickServ :identify\r\nWHO me\r\nJOIN #a,#b\r\n");
    // The peer sends no WHO reply, so the request for the user's own mask is still waiting here.
    ASSERT_EQ(connection.Who().Actions().size(), 1u);
    EXPECT_EQ(connection.Who().Actions().front().Kind, WHO_OWN_MASK);
    EXPECT_EQ(connection.Who().Actions().front().Target, "me");
    EXPECT_EQ(scripts.TextsOf(SE_CONNECT).size(), 1u);
    EXPECT_TRUE(rig.sink.Called("status panels"));
    // The commands run before the welcome text is printed.
    EXPECT_EQ(rig.sink.Texts(), (std::vector<std::string>{"Connecting to 127.0.0.1:" + std::to_string(rig.Port()) + "...",
                                                         "[to NickServ] identify", "Welcome home"}));
    const RecordingSink::Line* welcome = rig.sink.Find("Welcome home");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->where, "current");
    EXPECT_EQ(welcome->kind, EvNormal);
}

TEST(ConnectionWelcome, ShowsTheFavouritesWhenAsked)
{
    const bool show = Preferences.GetShowOnConnect();
    for (bool on : {false, true}) {
        Preferences.SetShowOnConnect(on);
        // A fresh rig for each setting, so a favourites call recorded in one pass cannot count for
        // the other.
        PeerRig rig;
        rig.Make();
        ASSERT_TRUE(rig.Connect());
        ASSERT_TRUE(rig.SendAndWait(":srv 001 me :Welcome\r\n"));
        EXPECT_EQ(rig.sink.Called("favourites 127.0.0.1"), on);
    }
    // The preference is shared with code outside this test, so the value read at the start goes
    // back in.
    Preferences.SetShowOnConnect(show);
}

TEST(ConnectionNicks, RetriesOnlyWhileRegistering)
{
    // In each row, sent is what the peer gets after kRegistration, and a null printed means that
    // the reply must print nothing at all.
    struct Case {
        const char* name;
        bool welcomed;
        const char* reply;
        std::string sent;
        const char* printed;
    };
    // Before the welcome a refusal moves on to the second nick, silently except for 437, whose
    // reason is shown as well. After the welcome the nick stays and the reason is printed; the
    // "WHO me" in those rows comes from the welcome, not from the refusal.
    const Case cases[] = {
        {"433 registering", false, ":srv 433 * velkotest :Nickname is already in use\r\n", "NICK second\r\n", nullptr},
        {"437 registering", false, ":srv 437 * velkotest :Nick/channel is temporarily unavailable\r\n",
         "NICK second\r\n", "velkotest: Nick/channel is temporarily unavailable"},
        {"432 registering", false, ":srv 432 * velkotest :Erroneous Nickname\r\n", "NICK second\r\n", nullptr},
        {"461 to NICK registering", false, ":srv 461 * NICK :Syntax error\r\n", "NICK second\r\n", nullptr},
        {"433 registered", true, ":srv 433 me taken :Nickname is already in use\r\n", "WHO me\r\n",
         "taken: Nickname is already in use"},
        {"437 registered", true, ":srv 437 me taken :Nick/channel is temporarily unavailable\r\n", "WHO me\r\n",
         "taken: Nick/channel is temporarily unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerRig rig;
        rig.Make(Settings("127.0.0.1", rig.Port(), {"velkotest", "second"}));
        ASSERT_TRUE(rig.Connect());
        if (c.welcomed) {
            ASSERT_TRUE(rig.SendAndWait(":srv 001 me :Welcome\r\n"));
        }
        // Drops the connecting and welcome lines, so that the count below covers what the reply
        // printed.
        rig.sink.lines.clear();
        ASSERT_TRUE(rig.SendAndWait(c.reply));
        // Keeps the loop going a little longer, so that a line sent by mistake has time to arrive
        // before the exact comparison.
        RunEventLoopFor(20);
        EXPECT_EQ(rig.Peer().received, kRegistration + c.sent);
        if (c.printed) {
            ASSERT_EQ(rig.sink.lines.size(), 1u);
            EXPECT_EQ(rig.sink.lines[0].text, c.printed);
            EXPECT_EQ(rig.sink.lines[0].where, "current");
            EXPECT_EQ(rig.sink.lines[0].kind, EvError);
        } else {
            EXPECT_TRUE(rig.sink.lines.empty());
        }
    }
}

// With a single configured nick the first refusal already uses up the list. The 461 reply does not
// contain the nick, yet "velkotest: Syntax error" is expected, so the name has to come from what
// the connection last asked for.
TEST(ConnectionNicks, GivingUpNamesTheRefusedNickAndTheServersReason)
{
    const struct {
        const char* reply;
        const char* refusal;
    } cases[] = {
        {":srv 433 * velkotest :Nickname is already in use\r\n", "velkotest: Nickname is already in use"},
        {":srv 432 * velkotest :Erroneous Nickname\r\n", "velkotest: Erroneous Nickname"},
        {":srv 461 * NICK :Syntax error\r\n", "velkotest: Syntax error"},
    };
    const std::string giveUp =
        "I've tried every configured nick, but they're all taken. You must choose another one...";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        PeerRig rig;
        ServerConnection& connection = rig.Make(Settings("127.0.0.1", rig.Port(), {"velkotest"}));
        ASSERT_TRUE(rig.Connect());
        rig.sink.lines.clear();
        ASSERT_TRUE(rig.SendAndWait(c.reply));
        std::vector<std::string> shown;
        for (const RecordingSink::Line& line : rig.sink.lines)
            shown.push_back(line.where + " " + line.text);
        // Pins both the order and the place: the refusal goes to the server window first, then the
        // advice to the current view. Joining place and text into one string lets a single
        // comparison cover both.
        EXPECT_EQ(shown, (std::vector<std::string>{"server " + std::string(c.refusal), "view " + giveUp}));
        EXPECT_TRUE(rig.sink.Called("input /NICK "));
        // The nick the user picks leaves before the welcome.
        connection.ExecuteCommand(nullptr, "nick picked");
        EXPECT_TRUE(WaitUntil([&] { return rig.Peer().received == kRegistration + "NICK picked\r\n"; }))
            << rig.Peer().received;
    }
}

// Each row runs its commands at one of two moments, inside the SE_LOGON handler or once the link
// is up. While Velko registers itself, PASS, CAP, AUTHENTICATE and PONG pass, and the PRIVMSG and
// JOIN are held back. Once a script has taken the logon over, its PRIVMSG leaves before the
// welcome too.
TEST(ConnectionRegistration, ItsLinesLeaveBeforeTheWelcomeWhoeverSendsThem)
{
    const struct {
        const char* name;
        bool scriptRegisters;  // SE_LOGON answered with 0
        bool fromTheHandler;   // the commands run inside the SE_LOGON handler
        const char* received;  // before the commands
        std::vector<std::string> commands;
        std::string sent;  // after Velko's own registration, if any
    } cases[] = {
        {"a logon handler that registers from inside it", true, true, nullptr,
         {"quote PASS pw", "quote NICK scripted", "quote USER s 0 * :S"},
         "PASS pw\r\nNICK scripted\r\nUSER s 0 * :S\r\n"},
        {"a logon handler that lets Velko register", false, true, nullptr, {"msg bob early", "quote CAP LS 302"},
         "CAP LS 302\r\n"},
        {"a script that took the logon over sends what it likes", true, false, nullptr,
         {"quote CAP LS 302", "quote NICK scripted", "quote USER s 0 * :S", "msg NickServ hi"},
         "CAP LS 302\r\nNICK scripted\r\nUSER s 0 * :S\r\nPRIVMSG NickServ :hi\r\n"},
        {"/quote PASS when the server asks for it", false, false,
         ":srv NOTICE * :*** You need to send your password.\r\n",
         {"msg bob early", "quote PASS user:pw"}, "PASS user:pw\r\n"},
        {"the registration's words leave, the rest waits", false, false, ":srv NOTICE * :*** Checking ident\r\n",
         {"quote CAP END", "join #early", "quote AUTHENTICATE +", "quote PONG :tok"},
         "CAP END\r\nAUTHENTICATE +\r\nPONG :tok\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptEventStub scripts;
        // Answering SE_LOGON with 0 keeps the connection from writing its own NICK and USER.
        if (c.scriptRegisters)
            scripts.results[SE_LOGON] = 0;
        PeerRig rig;
        ServerConnection& connection = rig.Make();
        const auto run = [&] {
            for (const std::string& command : c.commands)
                connection.ExecuteCommand(nullptr, command);
        };
        // The handler has to be in place before Connect, because SE_LOGON fires while the link is
        // being set up.
        if (c.fromTheHandler)
            scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs&) {
                if (id == SE_LOGON)
                    run();
            };
        connection.Connect();
        // Empty when the script registers, which turns the length wait below into a wait for the
        // accepted link alone. Otherwise it is the 44 bytes of kRegistration.
        const std::string own = c.scriptRegisters ? std::string() : kRegistration;
        ASSERT_TRUE(WaitUntil(
            [&] { return !rig.listener.accepted.empty() && rig.Peer().received.size() >= own.size(); }));
        // Compares the prefix, because commands run inside the handler may already have added
        // bytes behind it. In the second row CAP LS is issued within the handler and still has to
        // follow NICK and USER.
        ASSERT_EQ(rig.Peer().received.substr(0, own.size()), own);
        if (c.received) {
            ASSERT_TRUE(rig.SendAndWait(c.received));
        }
        if (!c.fromTheHandler)
            run();
        // For the second row this waits for 44 + 12 = 56 bytes. A length wait cannot notice
        // surplus lines, so the loop runs on before the exact comparison, giving a held-back "msg
        // bob early" the chance to show up.
        EXPECT_TRUE(WaitUntil([&] { return rig.Peer().received.size() >= own.size() + c.sent.size(); }));
        RunEventLoopFor(20);
        EXPECT_EQ(rig.Peer().received, own + c.sent);
        // A command held back before the welcome is not reported as an error.
        EXPECT_FALSE(rig.sink.Printed("Not connected to the server!"));
    }
}

// The peer closes a link that has lasted a moment. With a gap of an hour, 3600 * 1000 ms, the next
// attempt has to wait on the reconnect timer, which cannot fire during the test; with a gap of 0
// the second connection must really arrive.
TEST(ConnectionRetry, AutomaticAttemptsRunFromTheLoopAndKeepTheirGap)
{
    struct Case {
        const char* name;
        std::uint8_t action;
        int gapMs;
        bool waitsForTheGap;
    };
    const Case cases[] = {
        {"retry at once after a short connection", FailureRetry, 3600 * 1000, true},
        {"next server after a short connection", FailureNextServer, 3600 * 1000, true},
        {"retry at once with no gap", FailureRetry, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        PeerRig rig;
        TServer settings = Settings("127.0.0.1", rig.Port());
        settings.FailureAction = c.action;
        ConnectionTimings timings = ManualTimings();
        timings.retryGapMs = c.gapMs;
        ServerConnection& connection = rig.Make(settings, timings);
        ASSERT_TRUE(rig.Connect());
        rig.Peer().DeleteSocket();
        ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));
        if (c.waitsForTheGap) {
            // A count of 1 is the first attempt alone, so no second one started at the moment of
            // the disconnection.
            EXPECT_EQ(rig.sink.Count("Connecting to 127.0.0.1:" + std::to_string(rig.Port()) + "..."), 1);
            EXPECT_TRUE(connection.ReconnectTimer().isActive());
            EXPECT_GT(connection.ReconnectTimer().interval(), 0);
        } else {
            // The listener keeps the first accepted peer in its list, so a size of 2 means that
            // the retry got through.
            EXPECT_TRUE(WaitUntil([&] { return rig.listener.accepted.size() == 2; }));
        }
    }
}

// The same text is read in two ways: making the connection turns an unusable port into 0, while
// SetServer falls back to 6667. "70000" is beyond the 16-bit limit of 65535 and counts as unusable
// instead of wrapping to 4464, and "66a" is not cut down to 66.
TEST(ConnectionPorts, PortTextsThatAreNotNumbers)
{
    struct Case {
        const char* port;
        std::uint16_t lookUpPort;
        std::uint16_t setServerPort;
    };
    const Case cases[] = {
        {"6697", 6697, 6697},
        {"abc", 0, 6667},
        {"70000", 0, 6667},
        {"", 0, 6667},
        {"66a", 0, 6667},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        FakeQueries queries;
        ConnectionRig rig(&queries);
        TServer settings = Settings("irc.example", 1);
        settings.Port = c.port;
        ServerConnection& connection = rig.Make(settings, ManualTimings());
        EXPECT_EQ(connection.Session().Port, c.lookUpPort);
        // Calls the timer's handler directly, so an attempt starts without waiting for a timer.
        // The look-up it leads to stays unanswered, and the printed line shows the port in use.
        connection.ReconnectTimerTimer();
        EXPECT_TRUE(rig.sink.Printed("Connecting to irc.example:" + std::to_string(c.lookUpPort) + "..."));

        connection.SetServer(settings);
        EXPECT_EQ(connection.Session().Port, c.setServerPort);
        // SetServer also rewrites the stored text: after "abc" the server's Port reads "6667", so
        // the text and the session's number agree.
        EXPECT_EQ(connection.Server().Port, std::to_string(c.setServerPort));
        EXPECT_TRUE(rig.sink.Printed("Connecting to irc.example:" + std::to_string(c.setServerPort) + "..."));
    }
}

// All three lines travel in one send, and the handler of the second changes the server. The
// receive pass must then stop: "lost" belongs to a link that is gone and must not be handled as
// input of the new one.
TEST(ConnectionReceive, StopsWhenALineReplacedTheSocket)
{
    ScriptEventStub scripts;
    FakeQueries queries;
    PeerRig rig(&queries);
    ServerConnection& connection = rig.Make(Settings("irc.example", rig.Port()));
    scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs& args) {
        if (id == SE_RAW && args.texts[0] == "SWITCH")
            connection.ChangeServer("other.example", 6667);
    };
    connection.Connect();
    // The query exists once Connect has run. Answering it with the loopback address leads the
    // made-up host name to this rig's listener.
    queries.queries[0].answer(FakeQueries::WithAddresses({"127.0.0.1"}));
    ASSERT_TRUE(WaitUntil([&] { return !rig.listener.accepted.empty() && rig.Peer().received == kRegistration; }));
    rig.Peer().SendNow("one\r\nSWITCH\r\nlost\r\n");
    // A second query shows that the change of server has begun. It is left unanswered, so no new
    // link can add lines of its own.
    ASSERT_TRUE(WaitUntil([&] { return queries.queries.size() == 2; }));
    RunEventLoopFor(20);
    EXPECT_EQ(rig.sink.raw, (std::vector<std::string>{"one", "SWITCH"}));
    // The leftover bytes of the old link are gone too; kept ones would become the start of the new
    // server's first line.
    EXPECT_EQ(connection.GetRecvCount(), 0);
    EXPECT_EQ(queries.queries[1].name, "other.example");
    // The old server got the QUIT before the socket went.
    ASSERT_TRUE(WaitUntil([&] { return rig.Peer().Has(SocketEvent::Received) && rig.Peer().events.back().value == 0; }));
    // The change sends one QUIT on the old link, and the peer reads it before the end of the
    // stream.
    EXPECT_EQ(rig.Peer().received, kRegistration + "QUIT :Gone testing\r\n");
}

// Here the change comes from the on-connect commands, so it happens while the 001 itself is being
// handled. The 002 sent in the same batch must be dropped, yet the rest of the welcome's handling
// still runs to its end.
TEST(ConnectionReceive, AnOnConnectServerChangeStopsTheLinesBehindIt)
{
    FakeQueries queries;
    PeerRig rig(&queries);
    TServer settings = Settings("irc.example", rig.Port());
    settings.Commands = {"SERVER other.example 7000", "QUOTE AFTER"};
    ServerConnection& connection = rig.Make(settings);
    connection.Connect();
    queries.queries[0].answer(FakeQueries::WithAddresses({"127.0.0.1"}));
    ASSERT_TRUE(WaitUntil([&] { return !rig.listener.accepted.empty() && rig.Peer().received == kRegistration; }));
    rig.Peer().SendNow(":srv 001 me :Welcome\r\n:srv 002 me :lost\r\n");
    ASSERT_TRUE(WaitUntil([&] { return queries.queries.size() == 2; }));
    RunEventLoopFor(20);
    EXPECT_EQ(rig.sink.raw, std::vector<std::string>{":srv 001 me :Welcome"});
    EXPECT_EQ(queries.queries[1].name, "other.example");
    // The port comes from the SERVER command, not from the settings, which hold the listener's
    // port.
    EXPECT_EQ(connection.Session().Port, 7000);
    // The welcome line still prints; the commands after the change find the new link not registered.
    EXPECT_TRUE(rig.sink.Printed("Welcome"));
    EXPECT_FALSE(rig.sink.Printed("lost"));
    EXPECT_TRUE(rig.sink.Printed("Not connected to the server!"));
}

TEST(ConnectionClose, QuitReachesTheServerDespiteUnreadInput)
{
    PeerRig rig;
    rig.Make();
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(rig.SendAndWait(":srv 001 me :Welcome\r\n"));
    // Input the connection never reads: closing over it must not reset the link.
    rig.Peer().SendNow(":srv NOTICE me :" + std::string(4000, 'n') + "\r\n");
    // No loop runs between the send and this line, so the notice is still unread when the
    // connection is destroyed. A plain close over unread input makes TCP send a reset, which can
    // cost the peer the QUIT it has not read yet.
    rig.connection.reset();
    // A last event with value 0 is the end of the stream, so received is complete from here on.
    ASSERT_TRUE(WaitUntil([&] { return rig.Peer().Has(SocketEvent::Received) && rig.Peer().events.back().value == 0; }));
    // A reset would have reached the peer as a failure instead of an orderly end.
    EXPECT_FALSE(rig.Peer().Has(SocketEvent::Failed));
    EXPECT_EQ(rig.Peer().received, kRegistration + "WHO me\r\nQUIT :Gone testing\r\n");
}

// Quit and destruction can each be the one to send the QUIT, and here several of them follow one
// another on one link. The first one sends it and fixes its reason; the later ones must add
// nothing.
TEST(ConnectionClose, ALinkGetsOneQuit)
{
    const struct {
        const char* name;
        std::function<void(ServerConnection&)> close;
        std::string quit;
    } cases[] = {
        {"the window closes, then goes", [](ServerConnection& c) { c.Quit(); }, "QUIT :Gone testing"},
        {"/QUIT, then the window closes",
         [](ServerConnection& c) {
             // The user's own reason has to survive: the Quit that follows must not send a second
             // line with the default text.
             c.ExecuteCommand(nullptr, "QUIT bye");
             c.Quit();
         },
         "QUIT :bye"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerRig rig;
        rig.Make();
        ASSERT_TRUE(rig.Connect());
        ASSERT_TRUE(rig.SendAndWait(":srv 001 me :Welcome\r\n"));
        c.close(*rig.connection);
        // The window's destruction quits once more, then the connection goes.
        rig.connection->Quit();
        // Destroying the connection is the last occasion for a QUIT, after the two or three closes
        // before it.
        rig.connection.reset();
        ASSERT_TRUE(WaitUntil([&] { return rig.Peer().Has(SocketEvent::Received) && rig.Peer().events.back().value == 0; }));
        EXPECT_EQ(rig.Peer().received, kRegistration + "WHO me\r\n" + c.quit + "\r\n");
    }
}

// The address is known and the connect under way, but no loop has run when Quit comes. The peer
// may still see a link being accepted, since the system completes the handshake by itself, but no
// byte may follow: neither a registration nor a QUIT.
TEST(ConnectionClose, QuitCallsOffAPendingConnect)
{
    FakeQueries queries;
    PeerRig rig(&queries);
    TServer settings = Settings("irc.example", rig.Port());
    // With a policy of retrying, a called-off connect that was treated as a failure would start
    // the reconnect timer, which is checked below.
    settings.FailureAction = FailureRetry;
    ServerConnection& connection = rig.Make(settings);
    connection.Connect();
    queries.queries[0].answer(FakeQueries::WithAddresses({"127.0.0.1"}));
    connection.Quit();
    EXPECT_TRUE(connection.Session().Flags.IsSet(SESSION_USER_QUIT));
    EXPECT_TRUE(rig.sink.Called("close channels"));
    ASSERT_TRUE(WaitUntil([&] { return !rig.listener.accepted.empty() && rig.Peer().Has(SocketEvent::Received); }));
    EXPECT_EQ(rig.Peer().received, "");
    EXPECT_FALSE(connection.ReconnectTimer().isActive());
    EXPECT_FALSE(connection.IsLinkUp());
}

// The query is never answered, so Quit meets a connection that has no socket yet. It has to abort
// the query, reset the handle to 0 and clear the connecting flag, or a late answer could still
// start a link.
TEST(ConnectionClose, QuitDuringALookUpCancelsIt)
{
    FakeQueries queries;
    ConnectionRig rig(&queries);
    ServerConnection& connection = rig.Make(Settings("irc.example", 6667), ManualTimings());
    connection.Connect();
    connection.Quit();
    EXPECT_TRUE(queries.queries[0].aborted);
    EXPECT_EQ(connection.LookupHandle(), 0u);
    EXPECT_FALSE(connection.Session().Flags.IsSet(SESSION_CONNECTING));
}

TEST(ConnectionNotify, IsonRepliesReachTheHandlerWhichTheConnectionClears)
{
    ScriptEventStub scripts;
    PeerRig rig;
    ServerConnection& connection = rig.Make();
    ASSERT_TRUE(rig.Connect());
    // The two blanks between the nicks are deliberate: the empty word between them must not become
    // a nick.
    ASSERT_TRUE(rig.SendAndWait(":srv 001 me :Welcome\r\n:srv 303 me :alice  bob\r\n"));
    EXPECT_EQ(connection.Notify().OnlineNicks(), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(rig.sink.Find("alice has joined IRC")->kind, EvNotify);
    EXPECT_TRUE(rig.sink.Called("sound 9"));
    // One event for each nick, in the order of the reply.
    EXPECT_EQ(scripts.TextsOf(SE_NOTIFY), (std::vector<std::vector<std::string>>{{"alice", "on"}, {"bob", "on"}}));

    // Sets up the wait for replies directly, without sending an ISON. Clearing the send queue must
    // end that wait, because lines that were dropped from it get no answer.
    connection.Notify().ExpectReplies({{"carol"}}, 1, 1000);
    connection.ClearSendQueue();
    EXPECT_FALSE(connection.Notify().AwaitingReplies()) << "its ISON lines went with the queue";

    rig.Peer().DeleteSocket();
    ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));
    // Who is online is known for one link at a time, so losing the link empties the list.
    EXPECT_TRUE(connection.Notify().OnlineNicks().empty());
}

}  // namespace
