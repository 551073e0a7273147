// A connection against a real IRC server.
#include "tests/session/ConnectionTestSupport.h"

#include "lists/NotifyHandler.h"
#include "lists/NotifyMgr.h"
#include "platform/socket/TcpSocket.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "tests/session/NgircdClient.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Looks at the text of the printed lines, not at raw ones. rfind with position 0 can match at the
// very start only, so a line that merely contains the text does not count.
bool HasLineStartingWith(const RecordingSink& sink, std::string_view start)
{
    for (const RecordingSink::Line& l : sink.lines)
        if (l.text.rfind(start, 0) == 0)
            return true;
    return false;
}

// The queue's lines go out from the event loop, which a blocking raw client
// does not run: wait for the server's answer first.
bool SawRawContaining(ConnectionRig& rig, std::string_view part, int count = 1)
{
    // The sink keeps the raw lines of earlier links, so waiting for something to happen again
    // after a reconnect needs a count of 2. Lines are counted, not matches: one line holding the
    // part twice adds one.
    return WaitUntil([&] {
        return std::count_if(rig.sink.raw.begin(), rig.sink.raw.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; })
            >= count;
    });
}

// Numeric 001 is the server's welcome, so this tells how many links got as far as registration.
// After a reconnect a test waits for 2 here, since the first link's welcome stays in the sink.
int Welcomes(const RecordingSink& sink)
{
    return static_cast<int>(std::count_if(sink.raw.begin(), sink.raw.end(),
                                          [](const std::string& l) { return l.find(" 001 ") != std::string::npos; }));
}

TEST(ConnectionNgircd, RegistersOnlyWithTheRightPassword)
{
    NgircdServer server({.password = "pw"});
    ASSERT_TRUE(server.Start()) << server.Output();

    ScriptEventStub scripts;
    ConnectionRig good;
    // The same settings serve both rigs. The second changes the password and the nick, so its
    // refusal cannot come from the nick that the first rig still holds.
    TServer settings = Settings("127.0.0.1", server.Port());
    settings.Password = "pw";
    settings.Channels = {"#velko"};
    ServerConnection& connection = good.Make(settings);
    connection.Connect();
    ASSERT_TRUE(good.WaitRegistered()) << server.Output();
    EXPECT_EQ(connection.Session().Nick, "velkotest");
    // Compared as a prefix because the user and host follow the nick in this line.
    EXPECT_TRUE(HasLineStartingWith(good.sink, "Welcome to the Internet Relay Network velkotest!"));
    // The auto-join and the WHO left at once; the welcome showed the own mask.
    EXPECT_TRUE(connection.Queue().Lines().empty());
    // The tilde is the server's mark for a user name that no ident answer confirmed.
    EXPECT_EQ(connection.Session().OwnMask, "velkotest!~vuser@127.0.0.1");
    // These two are the server's answers, the echo of the JOIN and the end of the WHO list (315),
    // so they prove that both lines arrived and were accepted, not just that they left the queue.
    ASSERT_TRUE(SawRawContaining(good, " JOIN :#velko"));
    ASSERT_TRUE(SawRawContaining(good, " 315 velkotest velkotest "));
    EXPECT_EQ(scripts.TextsOf(SE_CONNECT).size(), 1u);

    ConnectionRig bad;
    settings.Password = "wrong";
    // "velkotest" is still in use by the first rig.
    settings.Nicks = {"badpass"};
    bad.Make(settings).Connect();
    ASSERT_TRUE(bad.WaitPrinted("Disconnected by the server"));
    EXPECT_TRUE(bad.sink.SawRaw("ERROR :Access denied: Bad password?"));
    EXPECT_FALSE(bad.connection->Session().Flags.IsSet(SESSION_REGISTERED));
}

// Three raw clients occupy the whole configured list, so the registration runs out of nicks and
// stays open on a live link. A NICK line from the user then completes it.
TEST(ConnectionNgircd, TriesEveryNickThenGivesUpUntilTheUserPicksOne)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient holders[3];
    const char* held[] = {"held1", "held2", "held3"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(holders[i].Connect(server.Port()) && holders[i].Register(held[i]));

    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", server.Port(), {"held1", "held2", "held3"}));
    connection.Connect();
    const std::string giveUp =
        "I've tried every configured nick, but they're all taken. You must choose another one...";
    ASSERT_TRUE(rig.WaitPrinted(giveUp));
    // The message and the prepared "/NICK " input go to the connection's own view. The error for a
    // taken nick after registration, further down, goes to the current window instead.
    EXPECT_EQ(rig.sink.Find(giveUp)->where, "view");
    EXPECT_EQ(rig.sink.Find(giveUp)->kind, EvLocal);
    EXPECT_TRUE(rig.sink.Called("input /NICK "));
    // The session keeps the last nick tried, although the server refused it.
    EXPECT_EQ(connection.Session().Nick, "held3");
    // SESSION_REGISTERED is set here although no nick was accepted, with SESSION_CONNECTING still
    // beside it. The first flag alone therefore does not tell that the server has welcomed the
    // link.
    EXPECT_TRUE(connection.Session().Flags.AllSet(SESSION_REGISTERED | SESSION_CONNECTING));

    // A NICK may pass the queue before the welcome while the link is registering; other user lines
    // would wait there.
    connection.Queue().QueueLine("NICK freenick");
    ASSERT_TRUE(rig.WaitRegistered());
    EXPECT_EQ(connection.Session().Nick, "freenick");

    // Registered, a taken nick is only reported.
    connection.Queue().QueueLine("NICK held2");
    ASSERT_TRUE(rig.WaitPrinted("held2: Nickname already in use"));
    EXPECT_EQ(rig.sink.Find("held2: Nickname already in use")->where, "current");
    EXPECT_EQ(rig.sink.Find("held2: Nickname already in use")->kind, EvError);
    EXPECT_EQ(connection.Session().Nick, "freenick");
}

// Covers a link that is up but not welcomed. An ISON sent in that state would be answered with
// 451, so the notify state must hold the polls back until registration is really complete.
TEST(ConnectionNgircd, NotifyPollsWaitForTheWelcomeAfterAReconnect)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient alice;
    ASSERT_TRUE(alice.Connect(server.Port()) && alice.Register("alice"));

    ConnectionRig rig;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", server.Port()));
    // Without its timer the lag check puts no ping of its own in the queue, which has to be empty
    // further down.
    connection.Queue().LagTimer().stop();
    NotifyMgr list;
    list.AddNick("alice");
    // The polls run on an invented clock: 1030, 1060 and 1090. The step equals the interval passed
    // to SendIson, so a poll is due at every call and time cannot be the reason that one sends
    // nothing.
    std::time_t now = 1000;
    // The main window's poll, one interval after the last.
    const auto poll = [&] {
        now += 30;
        list.SendIson(connection.Notify(), now, 30,
                      [&](const std::string& line) { return connection.Queue().QueueLine(line); });
    };
    connection.Connect();
    ASSERT_TRUE(rig.WaitRegistered());
    poll();
    ASSERT_TRUE(rig.WaitPrinted("alice has joined IRC"));

    // Back after the server went away, while someone holds the nick: the
    // registration waits for a nick of the user's.
    server.Stop();
    ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));
    // The connection keeps its settings, so the restarted server has to answer on the same port.
    ASSERT_TRUE(server.Restart()) << server.Output();
    RawIrcClient aliceAgain;
    RawIrcClient holder;
    // Alice must be back before the last poll so that there is someone to announce, and the holder
    // must have the nick before the connection asks for it, or registration would simply succeed.
    ASSERT_TRUE(aliceAgain.Connect(server.Port()) && aliceAgain.Register("alice"));
    ASSERT_TRUE(holder.Connect(server.Port()) && holder.Register("velkotest"));
    connection.Connect();
    ASSERT_TRUE(rig.WaitPrinted("I've tried every configured nick, but they're all taken. You must choose another one..."));

    poll();
    // A line queued with QueueLine before the welcome would still be waiting here, so an empty
    // queue shows that SendIson produced no line at all.
    EXPECT_TRUE(connection.Queue().Lines().empty()) << "no ISON before the welcome";
    ASSERT_TRUE(WaitUntil([&] { return connection.Queue().Lines().empty(); }));
    connection.ExecuteCommand(nullptr, "NICK velkofree");
    ASSERT_TRUE(rig.WaitRegistered());
    poll();
    // The first announcement is still in the sink, hence 2. That alice is announced again shows
    // that the notify state forgot her when the link ended.
    ASSERT_TRUE(rig.WaitPrinted("alice has joined IRC", 2));
    std::vector<std::string> refused;
    // 451 is the server's reply to a command sent before registration. Collecting the lines, not
    // just counting them, lets a failure show which they were.
    std::copy_if(rig.sink.raw.begin(), rig.sink.raw.end(), std::back_inserter(refused),
                 [](const std::string& l) { return l.find(" 451 ") != std::string::npos; });
    EXPECT_EQ(refused, std::vector<std::string>{});
}

// Sends a text far longer than one IRC line through three commands and puts it together again from
// what a second client receives. A line over the limit or a cut in the wrong place would show as a
// changed text or a lost link.
TEST(ConnectionNgircd, LongMessagesArriveWholeInPiecesAndTheLinkStays)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient bob;
    ASSERT_TRUE(bob.SignOn(server.Port(), "bob"));
    NgircdClient<HeadlessHost> alice(server, "alice");
    ASSERT_TRUE(alice.registered);
    RecordingQuery& query = alice.windows.OpenQuery(*alice.rig.connection, "bob");

    std::string text;
    // One round adds 19 bytes, so the loop stops at 96 rounds, or 1824 bytes. Cutting to 1817
    // leaves 95 whole rounds and 12 bytes, which ends after the blank before "K" and splits no
    // character. The literal is broken after \x9F because the "e" would otherwise be read as
    // another hex digit.
    while (text.size() < 1819)
        text += "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, ";
    text.resize(1819 - 2);
    text += "!!";
    // The first two commands name their target and need no window, while "me" speaks to the
    // conversation it is typed in. Its pieces must each be a complete ACTION, so the closing \x01
    // is expected on every one.
    const struct {
        const char* command;
        ConversationTarget* context;
        std::string head;  // of each piece, as bob gets it
        std::string tail;
    } cases[] = {
        {"msg bob ", nullptr, " PRIVMSG bob :", ""},
        {"notice bob ", nullptr, " NOTICE bob :", ""},
        {"me ", &query, " PRIVMSG bob :\x01" "ACTION ", "\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        alice.Run(c.command + text, c.context);
        ASSERT_TRUE(WaitUntil([&] { return alice.rig.connection->Queue().Lines().empty(); }));
        std::string received;
        int pieces = 0;
        // The number of bytes ends the loop, since the number of pieces depends on the length of
        // the sender's mask. A missing piece makes WaitFor come back empty and stops the test.
        while (received.size() < text.size()) {
            const std::optional<std::string> line = bob.WaitFor(c.head);
            ASSERT_TRUE(line) << received.size() << " bytes arrived";
            // An IRC line may have 512 bytes with its line end, which WaitFor has removed.
            EXPECT_LE(line->size() + 2, 512u);
            const std::string piece = line->substr(line->find(c.head) + c.head.size());
            // Guards the subtraction below, which would wrap round for a piece shorter than the
            // tail.
            ASSERT_GE(piece.size(), c.tail.size());
            ASSERT_EQ(piece.substr(piece.size() - c.tail.size()), c.tail);
            received += piece.substr(0, piece.size() - c.tail.size());
            ++pieces;
        }
        EXPECT_EQ(received, text);
        // Three lines of at most 510 bytes hold 1530 bytes, too few for 1819, so fewer than four
        // pieces cannot be right.
        EXPECT_GE(pieces, 4);
    }
    EXPECT_TRUE(alice.rig.Registered());
    EXPECT_FALSE(alice.rig.sink.Printed("Disconnected by the server"));
}

TEST(ConnectionNgircd, ANickListWithBlanksRegistersWithItsNicksInTurn)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    TServer settings = Settings("127.0.0.1", server.Port());
    // One string with a blank between the nicks has to become two entries. Taken as one nick it
    // would not register as "newbie".
    settings.SetNicks("newbie newbie_");
    ConnectionRig first;
    first.Make(settings).Connect();
    ASSERT_TRUE(first.WaitRegistered()) << server.Output();
    EXPECT_EQ(first.connection->Session().Nick, "newbie");

    // With the first taken, the second.
    ConnectionRig second;
    // The first rig is still connected and holds "newbie", so the same settings now lead to the
    // second entry.
    second.Make(settings).Connect();
    ASSERT_TRUE(second.WaitRegistered()) << server.Output();
    EXPECT_EQ(second.connection->Session().Nick, "newbie_");
}

// Runs the same loss of the server with and without a retry. The session must be cleaned up in
// both cases; just the timer, the message and the second welcome depend on the action.
TEST(ConnectionNgircd, LostServerFollowsTheFailureAction)
{
    struct Case {
        const char* name;
        std::uint8_t action;
        std::uint32_t delay;
        bool reconnects;
    };
    const Case cases[] = {
        {"retry after a delay", FailureRetry, 1, true},
        {"do nothing", FailureNothing, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NgircdServer server;
        ASSERT_TRUE(server.Start()) << server.Output();
        ConnectionRig rig;
        TServer settings = Settings("127.0.0.1", server.Port());
        settings.FailureAction = c.action;
        settings.ReconnectDelay = c.delay;
        ServerConnection& connection = rig.Make(settings);
        connection.Connect();
        ASSERT_TRUE(rig.WaitRegistered());
        // Leaves something behind on purpose, an away flag and an expected WHO answer, so that the
        // checks after the loss have something to find if the cleanup is left out.
        connection.Session().Flags.Set(SESSION_AWAY);
        connection.Who().ExpectWho(WHO_DNS, "someone");

        server.Stop();
        ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));
        EXPECT_TRUE(rig.sink.Called("sound 3"));
        EXPECT_FALSE(connection.Session().Flags.IsSet(SESSION_AWAY)) << "the next connection is not away";
        EXPECT_TRUE(connection.Who().Actions().empty()) << "nothing pending for the next connection";
        EXPECT_FALSE(connection.Session().Flags.IsSet(SESSION_REGISTERED));
        // After a loss the nick list starts again from its first entry, unlike after ChangeServer,
        // which goes on from where it was.
        EXPECT_EQ(connection.NickIndex(), 0);
        EXPECT_EQ(connection.ReconnectTimer().isActive(), c.reconnects);
        EXPECT_EQ(rig.sink.Printed("Waiting 1 seconds before reconnecting..."), c.reconnects);
        if (!c.reconnects)
            continue;
        ASSERT_TRUE(server.Restart()) << server.Output();
        // The sink still has the first welcome, so the second is what proves a new link.
        ASSERT_TRUE(WaitUntil([&] { return Welcomes(rig.sink) == 2 && rig.Registered(); }, 20000));
        EXPECT_EQ(connection.Session().Nick, "velkotest");
    }
}

TEST(ConnectionNgircd, NothingReconnectsAfterQuit)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient watcher;
    ASSERT_TRUE(watcher.Connect(server.Port()) && watcher.Register("watcher"));
    // The watcher shares the channel because a server relays a JOIN or QUIT to the members of
    // common channels. Its own JOIN is awaited first, so that the echo is not taken for the other
    // client's.
    ASSERT_TRUE(watcher.Send("JOIN #velko"));
    ASSERT_TRUE(watcher.WaitFor("JOIN"));

    ConnectionRig rig;
    TServer settings = Settings("127.0.0.1", server.Port());
    settings.FailureAction = FailureRetry;
    // With no delay a wrongly started retry would come at once and not hide behind a long wait.
    settings.ReconnectDelay = 0;
    settings.Channels = {"#velko"};
    ServerConnection& connection = rig.Make(settings);
    connection.Connect();
    ASSERT_TRUE(rig.WaitRegistered());
    ASSERT_TRUE(SawRawContaining(rig, " JOIN "));
    ASSERT_TRUE(watcher.WaitFor("velkotest!~vuser@127.0.0.1 JOIN"));

    connection.Quit();
    EXPECT_TRUE(rig.sink.Called("close channels"));
    const std::optional<std::string> quit = watcher.WaitFor(" QUIT ");
    ASSERT_TRUE(quit);
    EXPECT_NE(quit->find("Gone testing"), std::string::npos) << *quit;
    ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));
    // The link's end comes after Quit, and the failure action is still FailureRetry, so Quit
    // itself must have told the connection not to retry.
    EXPECT_FALSE(connection.ReconnectTimer().isActive());
    EXPECT_EQ(connection.LookupHandle(), 0u);

    // A retry already waiting is called off too.
    connection.ChangeServer("127.0.0.1", static_cast<std::uint16_t>(server.Port()));
    // Thirty seconds keep the timer pending long enough for Quit to find it running.
    connection.EditServer().ReconnectDelay = 30;
    ASSERT_TRUE(rig.WaitRegistered());
    server.Stop();
    ASSERT_TRUE(rig.WaitPrinted("Waiting 30 seconds before reconnecting..."));
    EXPECT_TRUE(connection.ReconnectTimer().isActive());
    connection.Quit();
    EXPECT_FALSE(connection.ReconnectTimer().isActive());
}

// Two servers stand in one saved group and both have FailureNextServer. Stopping the first must
// move the connection to the second without any call from the test.
TEST(ConnectionNgircd, NextServerOfTheStoredGroup)
{
    TempHome home;
    NgircdServer first;
    NgircdServer second;
    ASSERT_TRUE(first.Start() && second.Start());

    TServer root;
    auto group = std::make_unique<TServer>();
    group->Descr = "Test network";
    for (const NgircdServer* server : {&first, &second}) {
        auto node = std::make_unique<TServer>(Settings("127.0.0.1", server->Port()));
        node->FailureAction = FailureNextServer;
        group->AddChild(std::move(node));
    }
    // The tree owns its nodes, so this pointer stays good after the group has been moved into the
    // root.
    TServer* stored = root.AddChild(std::move(group))->ChildAt(0);
    ASSERT_TRUE(SaveServerTree(root));

    ConnectionRig rig;
    ServerConnection& connection = rig.Make(*stored);
    connection.Connect();
    ASSERT_TRUE(rig.WaitRegistered());
    first.Stop();
    ASSERT_TRUE(rig.WaitPrinted("Disconnected by the server"));
    ASSERT_TRUE(WaitUntil([&] { return Welcomes(rig.sink) == 2 && rig.Registered(); }));
    // The session has the port as a number and the settings have it as text; both must have moved
    // on to the second server.
    EXPECT_EQ(connection.Session().Port, second.Port());
    EXPECT_EQ(connection.Server().Port, std::to_string(second.Port()));
}

// A change of server continues in the nick list. The first link takes "first" and leaves the index
// at 1; the next one starts there, takes "second" and leaves it at 2.
TEST(ConnectionNgircd, ServerChangeQuitsAndKeepsTheNickIndex)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    RawIrcClient watcher;
    ASSERT_TRUE(watcher.Connect(server.Port()) && watcher.Register("watcher"));
    ASSERT_TRUE(watcher.Send("JOIN #velko"));
    ASSERT_TRUE(watcher.WaitFor("JOIN"));

    ConnectionRig rig;
    TServer settings = Settings("127.0.0.1", server.Port(), {"first", "second"});
    settings.Channels = {"#velko"};
    ServerConnection& connection = rig.Make(settings);
    connection.Connect();
    ASSERT_TRUE(rig.WaitRegistered());
    ASSERT_TRUE(SawRawContaining(rig, " JOIN "));
    ASSERT_TRUE(watcher.WaitFor("first!~vuser@127.0.0.1 JOIN"));
    // As with a lost server, state is planted that must not reach the new link.
    connection.Session().Flags.Set(SESSION_AWAY);
    connection.Who().ExpectWho(WHO_IGNORE, "someone");

    connection.ChangeServer("127.0.0.1", static_cast<std::uint16_t>(server.Port()));
    const std::optional<std::string> quit = watcher.WaitFor(" QUIT ");
    ASSERT_TRUE(quit);
    EXPECT_NE(quit->find("first!"), std::string::npos) << *quit;
    EXPECT_NE(quit->find("Gone testing"), std::string::npos) << *quit;
    EXPECT_FALSE(connection.Session().Flags.IsSet(SESSION_AWAY));

    ASSERT_TRUE(rig.WaitRegistered());
    EXPECT_EQ(connection.Session().Nick, "second");
    EXPECT_EQ(connection.NickIndex(), 2);
    // The welcome's own WHO may have had its answer already.
    for (const TWHOAction& action : connection.Who().Actions())
        EXPECT_EQ(action.Kind, WHO_OWN_MASK) << "nothing pending from the old server";
    // The first link's JOIN is still among the raw lines, so the new one is the second.
    ASSERT_TRUE(SawRawContaining(rig, " JOIN ", 2));
    EXPECT_TRUE(watcher.WaitFor("second!~vuser@127.0.0.1 JOIN"));
}

TEST(ConnectionNgircd, LagFromARealPongAndClosingAfterTheServerWentAway)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    // Preferences are shared by the whole test program, so the old value is put back below.
    const bool lagMeter = Preferences.GetUseLagMeter();
    Preferences.SetUseLagMeter(true);
    std::time_t now = 5000;
    ConnectionRig rig;
    // The clock reads "now" by reference, which lets the test move time; the variable is declared
    // before the rig so that it outlives it.
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", server.Port()), {}, [&] { return now; });
    connection.Queue().LagTimer().stop();
    connection.Connect();
    ASSERT_TRUE(rig.WaitRegistered());

    connection.Queue().LagTick();
    EXPECT_EQ(connection.Queue().LagPingTime(), 5000);
    // The clock moves before the event loop runs, so the PONG is handled at 5002 and the lag is
    // 5002 - 5000 = 2.
    now = 5002;
    ASSERT_TRUE(WaitUntil([&] { return !connection.Queue().LagFlags().IsSet(LAG_PING_OUTSTANDING); }));
    EXPECT_EQ(connection.Session().Lag, 2);
    EXPECT_TRUE(rig.sink.SawRaw(":irc.test.invalid PONG irc.test.invalid :LAG5000"));
    Preferences.SetUseLagMeter(lagMeter);

    // The QUITs of closing and of destruction meet a dead connection.
    server.Stop();
    // There is no wait after the stop, so the connection may not have noticed the loss yet. Both
    // calls just have to return.
    connection.Quit();
    rig.connection.reset();
}

TEST(ConnectionNgircd, IdentRegistrationEndsWithTheMessageOfTheDay)
{
    for (bool motdMissing : {false, true}) {
        SCOPED_TRACE(motdMissing ? "422" : "376");
        NgircdServer server({.password = {}, .motdMissing = motdMissing});
        ASSERT_TRUE(server.Start()) << server.Output();
        ConnectionRig rig;
        rig.Make(Settings("127.0.0.1", server.Port())).Connect();
        ASSERT_TRUE(rig.WaitRegistered());
        // The ident entry is given up at the end of the message of the day (376) or at the reply
        // that there is none (422), both of which come after the welcome, so WaitRegistered alone
        // would be too early.
        ASSERT_TRUE(SawRawContaining(rig, motdMissing ? " 422 " : " 376 "));
        EXPECT_EQ(rig.identd.FindUser(rig.connection->GetSocket()->LocalPort()), "");
        EXPECT_FALSE(rig.identd.IsListening());
    }
}

TEST(ConnectionNgircd, ServerAsksTheIdentServerOnPort113)
{
    // The ident protocol fixes the port the server asks, so the test cannot pick a free one, and
    // ports below 1024 are normally kept for root.
    if (geteuid() != 0)
        GTEST_SKIP() << "port 113 needs root";
    {
        // The inner block ends the probe's life before the rig wants the port itself.
        TcpSocket probe;
        if (!probe.Bind(113) || !probe.Listen(1))
            GTEST_SKIP() << "port 113 is taken";
    }
    NgircdServer server({.password = {}, .motdMissing = false, .dnsAndIdent = true});
    ASSERT_TRUE(server.Start()) << server.Output();
    ConnectionRig rig(nullptr, 113);
    rig.Make(Settings("127.0.0.1", server.Port())).Connect();
    ASSERT_TRUE(rig.WaitRegistered(20000));
    // No tilde before "vuser" this time: the ident answer confirmed the name. The host is a name
    // and not an address because the server looked it up.
    EXPECT_TRUE(HasLineStartingWith(rig.sink, "Welcome to the Internet Relay Network velkotest!vuser@localhost"))
        << server.Output();
}

}  // namespace
