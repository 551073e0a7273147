// Received lines through HandleLine: the raw window, SE_RAW, the dispatch
// and every print form of the numeric replies.
#include "tests/session/LineTestRig.h"

#include "lists/IgnoreMgr.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/targets/ChannelTarget.h"
#include "settings/Prefs.h"
#include "settings/Server.h"

#include <gtest/gtest.h>

namespace {

// These five fill the second field of replies that are printed under a word instead of a nick. The
// rows use Label, so the look of a label is not repeated in each of them.
const std::string kAway = Label("AWAY");
const std::string kWhowas = Label("WHOWAS");
const std::string kUserIp = Label("USERIP");
const std::string kHelp = Label("HELP");
const std::string kWho = Label("WHO");

// Powers of two, so that a row can combine preparations with a bitwise or, and the loop tests each
// bit separately.
enum Setup : unsigned { Plain = 0, WithChannel = 1, ShowMotd = 2, WithChanList = 4 };

// A row needs only a name, a line and the expected prints. The defaults of the other fields mean
// that no calls are expected and nothing is prepared.
struct LineCase {
    const char* name;
    std::string line;
    // Empty for a silent reply. Silence concerns the ordinary windows only, since the loop expects
    // every line in the raw window.
    std::vector<std::string> printed;
    std::vector<std::string> calls = {};
    // Unsigned rather than Setup, because combining two enumerators yields an integer that does
    // not convert back to the enum by itself.
    unsigned setup = Plain;
};

// Each row feeds one line to a fresh connection, so replies that depend on an earlier one, such as
// a WHO that was asked for, are seen here with nothing pending.
TEST(HandleLine, PrintsEachReplyInItsFormAndPlace)
{
    // Parameters count from p0, the own nick. In "311 me bob ~b host.x * :Bob Real" the real name
    // is p5. In "352 me * b h s bob G * :2 R" the nick is p5, G and * join as flags, and the last
    // one splits into 2 hops and the name R. In 333 a time that is no number counts as 0 and
    // prints as 1 January 1970. 381 has a wording of its own: "operator" is printed where the
    // server sent "Operator".
    const LineCase cases[] = {
        {"001 generic after the welcome", ":srv 001 me :Welcome to the net", {"current|-|Welcome to the net|Normal"},
         {"status panels"}},
        {"002 generic", ":srv 002 me :Your host is srv, running 26", {"current|-|Your host is srv, running 26|Normal"}},
        {"generic joins from p1", ":srv 251 me :There are 2 users", {"current|-|There are 2 users|Normal"}},
        {"generic several parameters", ":srv 252 me 1 :operator(s) online", {"current|-|1 operator(s) online|Normal"}},
        {"004", ":srv 004 me srv ngircd-26 abBcCioqrRswx abehiIklmMnoOPqQrRstvVz",
         {"current|-|srv ngircd-26 abBcCioqrRswx abehiIklmMnoOPqQrRstvVz|Normal"}},
        {"005 example", ":srv 005 me MODES=6 CHANTYPES=# NETWORK=Net :are supported",
         {"current|-|MODES=6 CHANTYPES=# NETWORK=Net are supported|Normal"}, {"status panels"}},
        {"info form", ":srv 401 me nobody :No such nick or channel name",
         {"current|-|nobody: No such nick or channel name|Info"}},
        {"info form, short reply: shown raw", ":srv 403 me", {"server|-|:srv 403 me|Normal|nf"}},
        {"error form", ":srv 404 me #c :Cannot send to channel", {"current|-|#c: Cannot send to channel|Error"}},
        {"301", ":srv 301 me bob :gone fishing", {"current|" + kAway + "|bob is away: gone fishing|Whois"}},
        {"305", ":srv 305 me :You are no longer marked as being away",
         {"current|-|You are no longer marked as being away|Info"}},
        {"306", ":srv 306 me :You have been marked as being away",
         {"current|-|You have been marked as being away|Info"}},
        {"310", ":srv 310 me bob :is available for help", {"current|-|bob is available for help|Whois"}},
        {"311 prints p5", ":srv 311 me bob ~b host.x * :Bob Real", {"current|-|bob is ~b@host.x Bob Real|Whois"},
         {"#c SetUserHost bob ~b@host.x"}, WithChannel},
        {"312", ":srv 312 me bob irc.test :Test server", {"current|-|bob is using irc.test Test server|Whois"}},
        {"313", ":srv 313 me bob :is an IRC operator", {"current|-|bob is an IRC operator|Whois"}},
        {"314 prints p5", ":srv 314 me bob ~b host.x * :Bob Real",
         {"current|" + kWhowas + "|bob was ~b@host.x Bob Real|Whois"}},
        {"319", ":srv 319 me bob :@#c #d", {"current|-|bob is on @#c #d|Whois"}},
        {"321 to 323 reach the channel list", ":srv 322 me #big 12 :[+nt] big talk", {}, {}, WithChanList},
        {"324 with a window", ":srv 324 me #c +nt", {}, {"#c ModeChange reply me #c +nt"}, WithChannel},
        {"324 without a window", ":srv 324 me #c +nt", {}},
        {"331", ":srv 331 me #c :No topic is set", {"current|-|#c: No topic is set|Info"}},
        {"332 without a window", ":srv 332 me #c :the topic", {"current|-|Topic for #c is \"the topic\"|Topic"}},
        {"332 with a window", ":srv 332 me #c :the topic", {"#c|-|Topic for #c is \"the topic\"|Topic"},
         {"#c SetTopic the topic"}, WithChannel},
        {"333 bare nick", ":srv 333 me #c bob 1000000000",
         {"current|-|Topic for #c has been set by bob on Sunday, 9 September 2001 01:46:40 UTC|Topic"}},
        {"333 full mask", ":srv 333 me #c bob!b@host.x 1000000000",
         {"#c|-|Topic for #c has been set by bob (b@host.x) on Sunday, 9 September 2001 01:46:40 UTC|Topic"},
         {"#c TopicSetter bob (b@host.x) | Sunday, 9 September 2001 01:46:40 UTC"}, WithChannel},
        {"333 time that does not convert", ":srv 333 me #c bob soon",
         {"current|-|Topic for #c has been set by bob on Thursday, 1 January 1970 00:00:00 UTC|Topic"}},
        {"340", ":srv 340 me :bob=+b@127.0.0.1", {"current|" + kUserIp + "|bob=+b@127.0.0.1|Info"}},
        {"341", ":srv 341 me bob #c", {"current|-|bob has been invited to #c|Invite"}},
        {"352 with nothing pending", ":srv 352 me #c ~b host.x srv bob H@ :0 Bob Real",
         {"current|" + kWho + "|bob (~b@host.x) [Bob Real]: srv (0 hops) [H@]|Whois"}},
        {"352 extra parameters join the flags", ":srv 352 me * b h s bob G * :2 R",
         {"current|" + kWho + "|bob (b@h) [R]: s (2 hops) [G *]|Whois"}},
        {"315 with nothing pending", ":srv 315 me bob :End of WHO list",
         {"current|" + kWho + "|End of WHO list|Whois"}},
        {"353 without a window", ":srv 353 me = #c :@me bob", {"server|-|#c @me bob|Info|nf"}},
        {"353 with a window", ":srv 353 me = #c :@me bob", {"server|-|#c @me bob|Info|nf"},
         {"#c NamesReply @me bob"}, WithChannel},
        {"366 with a window", ":srv 366 me #c :End of NAMES list", {"server|-|End of NAMES list|Info|nf"},
         {"#c NamesEnd"}, WithChannel},
        {"372 shown", ":srv 372 me :- hello", {"server|-|- hello|MOTD"}, {}, ShowMotd},
        {"375 hidden", ":srv 375 me :- srv message of the day", {}},
        {"381", ":srv 381 me :You are now an IRC Operator", {"current|-|You are now an IRC operator|Info"}},
        {"421", ":srv 421 me KNOCK :Unknown command", {"current|-|KNOCK: Unknown command|Error"}},
        {"433 once registered", ":srv 433 me bob :Nickname already in use",
         {"current|-|bob: Nickname already in use|Error"}},
        {"441", ":srv 441 me bob #c :They aren't on that channel",
         {"current|-|bob is/are not on #c|Error"}},
        {"443", ":srv 443 me bob #c :is already on channel", {"current|-|bob is/are already on #c|Error"}},
        {"478", ":srv 478 me #c b :Channel ban list is full",
         {"current|-|#c Channel ban list is full (b)|Error"}},
        {"480", ":srv 480 me :Cannot knock", {"current|-|Cannot knock|Error"}},
        {"619", ":srv 619 me :End of /HELP", {"current|" + kHelp + "|End of /HELP|Info"}},
        {"704 prints p2", ":srv 704 me index :Help topics", {"current|" + kHelp + "|Help topics|Info"}},
        // Replies without a parameter their handler needs: raw in the server window, nothing else
        {"generic with the nick only", ":srv 002 me", {"server|-|:srv 002 me|Normal|nf"}},
        {"error form with p1 only", ":srv 404 me #c", {"server|-|:srv 404 me #c|Normal|nf"}},
        {"301 without the text", ":srv 301 me bob", {"server|-|:srv 301 me bob|Normal|nf"}},
        {"311 short", ":srv 311 me bob", {"server|-|:srv 311 me bob|Normal|nf"}, {}, WithChannel},
        {"319 short", ":srv 319 me", {"server|-|:srv 319 me|Normal|nf"}},
        {"332 short", ":srv 332 me #c", {"server|-|:srv 332 me #c|Normal|nf"}, {}, WithChannel},
        {"333 short", ":srv 333 me #c bob", {"server|-|:srv 333 me #c bob|Normal|nf"}, {}, WithChannel},
        {"341 short", ":srv 341 me bob", {"server|-|:srv 341 me bob|Normal|nf"}},
        {"353 short", ":srv 353 me = #c", {"server|-|:srv 353 me = #c|Normal|nf"}, {}, WithChannel},
        {"324 without a channel", ":srv 324 me", {"server|-|:srv 324 me|Normal|nf"}, {}, WithChannel},
        {"352 short", ":srv 352 me #c ~b host.x", {"server|-|:srv 352 me #c ~b host.x|Normal|nf"}},
        {"478 short", ":srv 478 me #c :full", {"server|-|:srv 478 me #c :full|Normal|nf"}},
        {"250 is silent", ":srv 250 me :Highest connection count: 3", {}},
        {"302 is silent", ":srv 302 me :bob=+b@h", {}},
        {"000 is a word, not a numeric", ":srv 000 me :zero", {}},
        {"an unknown word", ":srv FOO me :bar", {}},
        {"an empty command", ":srv", {}},
    };
    // Both the prints and the calls are compared in full, so a handler that begins to do more than
    // its row says fails here.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, since some replies change the session: 306 sets the away flag
        // and 005 the limits and names.
        LineRig rig;
        // A rig that did not link ends the whole test, because the remaining rows could tell
        // nothing without a connection.
        ASSERT_TRUE(rig.linked);
        RecordingChanList list;
        // The rows come with and without this window on purpose. Topic 332 goes to #c when the
        // window is there and to the current window when not, while 324 is silent without it.
        if (c.setup & WithChannel)
            rig.host.OpenChannel(*rig.connection, "#c");
        // Without this flag the lines of the message of the day are swallowed, as the row for 375
        // shows.
        if (c.setup & ShowMotd)
            rig.connection->EditServer().Flags.Set(SRV_SHOW_MOTD);
        // Gives the sink a channel list to report to. The row expects neither prints nor calls for
        // its 322, because the entry goes to this list alone.
        if (c.setup & WithChanList)
            rig.sink.chanList = &list;
        rig.Feed(c.line);
        EXPECT_EQ(rig.Printed(), c.printed);
        EXPECT_EQ(rig.sink.calls, c.calls);
        // Holds for every row, including silent replies, unknown words and the line with an empty
        // command: the raw window does not depend on a handler being found.
        EXPECT_TRUE(rig.sink.SawRaw(c.line));
        // The row's own 322 was fed without a 321. The three lines below add a complete listing,
        // so both ways of beginning one are checked together.
        if (c.setup & WithChanList) {
            rig.Feed(":srv 321 me Channel :Users  Name");
            // A user count that is no number is taken as 0, which gives the entry "#x 0 topic".
            rig.Feed(":srv 322 me #x many :topic");
            rig.Feed(":srv 323 me :End of LIST");
            // The 322 without a 321 began a listing of its own.
            EXPECT_EQ(list.calls, (std::vector<std::string>{"begin", "entry #big 12 [+nt] big talk", "begin",
                                                            "entry #x 0 topic", "end"}));
        }
    }
}

// One rig serves all steps, and each step starts from the state the one before it left, so their
// order matters.
TEST(HandleLine, NumericsChangeTheSession)
{
    LineRig rig;
    ServerConnection& c = *rig.connection;
    // The channel modes are the last parameter, p4; the "abc" before it must not end up in
    // ChanModes.
    rig.Feed(":srv 004 me srv ngircd-26 abc beIklt");
    EXPECT_EQ(c.Session().ChanModes, "beIklt");
    // Fed while the flag is still clear, so that a 306 without its text can be seen to change
    // nothing. After the full 306 below this could not be told.
    rig.Feed(":srv 306 me");
    EXPECT_FALSE(c.Session().Flags.IsSet(SESSION_AWAY)) << "a 306 without its text";
    rig.Feed(":srv 306 me :You have been marked as being away");
    EXPECT_TRUE(c.Session().Flags.IsSet(SESSION_AWAY));
    // Needs the flag set by the 306 above; otherwise the check after it would hold without a 305.
    rig.Feed(":srv 305 me :You are no longer marked as being away");
    EXPECT_FALSE(c.Session().Flags.IsSet(SESSION_AWAY));
    // An unknown command other than WHO must leave the flag alone. This has to come before the WHO
    // case, which sets it.
    rig.Feed(":srv 421 me KNOCK :Unknown command");
    EXPECT_FALSE(c.Session().Flags.IsSet(SESSION_NO_WHO));
    // The command is given in lower case, so the comparison with WHO has to ignore letter case.
    rig.Feed(":srv 421 me who :Unknown command");
    EXPECT_TRUE(c.Session().Flags.IsSet(SESSION_NO_WHO));
}

// Someone who reads a whois line can rely on the windows already knowing the new host, since the
// updates come first.
TEST(HandleLine, WhoisUserUpdatesEveryWindowBeforeItPrints)
{
    LineRig rig;
    rig.host.OpenChannel(*rig.connection, "#a");
    rig.host.OpenChannel(*rig.connection, "#b");
    // The query is informed by a call of its own, PeerHostChanged, where channels get SetUserHost.
    // It comes after the channels although it concerns the same nick.
    rig.host.OpenQuery(*rig.connection, "bob");
    rig.Feed(":srv 311 me bob ~b host.x * :Bob Real");
    // The sink's log holds calls and prints in one sequence. The separate lists used elsewhere
    // could not show that the print came last.
    EXPECT_EQ(rig.sink.log, (std::vector<std::string>{"#a SetUserHost bob ~b@host.x", "#b SetUserHost bob ~b@host.x",
                                                      "query bob PeerHostChanged bob ~b@host.x",
                                                      "current: bob is ~b@host.x Bob Real"}));
}

// Until a valid token arrives, the session keeps 3 modes, the channel types "#&+!" and an empty
// network name. The rows show which tokens replace these and which do not.
TEST(HandleLine, ISupportKeysAreCaseSensitiveAndModesAtLeastOne)
{
    struct Case {
        const char* parameters;
        int modes;
        const char* chanTypes;
        const char* network;
    };
    // "MODES", "MODES=" and "MODES=x" have no number and keep the 3, while 0 and -2 are numbers
    // and are raised to 1. An empty CHANTYPES is not ignored: it gives "#&", with or without the
    // equals sign. NETWORK is split at the first equals sign only, so "NETWORK=a=b" gives "a=b".
    const Case cases[] = {
        {"MODES=6 CHANTYPES=# NETWORK=Net", 6, "#", "Net"},
        {"MODES", 3, "#&+!", ""},
        {"MODES=", 3, "#&+!", ""},
        {"MODES=x", 3, "#&+!", ""},
        {"modes=4 chantypes=& network=x", 3, "#&+!", ""},
        {"MODES=0", 1, "#&+!", ""},
        {"MODES=-2", 1, "#&+!", ""},
        {"CHANTYPES=", 3, "#&", ""},
        {"CHANTYPES", 3, "#&", ""},
        {"NETWORK=a=b", 3, "#&+!", "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        // The values stay in the session, so with a shared rig the 6 from the first row would hide
        // whether "MODES=x" keeps the 3.
        LineRig rig;
        // The closing text is part of the reply as servers send it and must not be taken for a
        // token.
        rig.Feed(std::string(":srv 005 me ") + c.parameters + " :are supported by this server");
        EXPECT_EQ(rig.connection->Session().Modes, c.modes);
        EXPECT_EQ(rig.connection->Session().ChanTypes, c.chanTypes);
        EXPECT_EQ(rig.connection->Session().Network, c.network);
    }
}

// The end of the message, or the reply that there is none, marks the point where the ident entry
// is no longer needed. Hiding the message must not keep the entry alive.
TEST(HandleLine, TheMessageOfTheDayEndsTheIdentRegistrationShownOrNot)
{
    struct Case {
        const char* line;
        bool showMotd;
        std::vector<std::string> printed;
    };
    // The two endings print differently. 376 goes to the server window as MOTD and only when the
    // message is shown; 422 goes to the current window as an ordinary line.
    const Case cases[] = {
        {":srv 376 me :End of MOTD command", true, {"server|-|End of MOTD command|MOTD"}},
        {":srv 376 me :End of MOTD command", false, {}},
        {":srv 422 me :MOTD file is missing", true, {"current|-|MOTD file is missing|Normal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LineRig rig;
        // The ident entry is stored under the local port of the socket, so the port is the key for
        // both lookups.
        const std::uint16_t port = rig.connection->GetSocket()->LocalPort();
        // Makes sure that there is an entry to begin with. Without this, the empty result after
        // the line would prove nothing.
        ASSERT_EQ(rig.identd.FindUser(port), "vuser");
        // Sets or clears the flag explicitly, so the rows do not depend on the default of a new
        // server entry.
        rig.connection->EditServer().Flags.SetTo(SRV_SHOW_MOTD, c.showMotd);
        rig.Feed(c.line);
        EXPECT_EQ(rig.Printed(), c.printed);
        EXPECT_EQ(rig.identd.FindUser(port), "");
    }
}

// A PONG that waited behind queued lines could come too late for the server, so it has to bypass
// the send queue.
TEST(HandleLine, PingIsAnsweredAtOnceAheadOfTheQueue)
{
    ScriptEventStub scripts;
    LineRig rig;
    // Gives the PONG something to overtake. This line must still be waiting at the end, neither
    // sent along nor dropped.
    rig.connection->Queue().QueueLine("PRIVMSG #c :waiting");
    rig.Feed("PING :abc def");
    // A PING without a parameter is not answered and raises no event: one PONG and one SE_PING are
    // expected for the two lines.
    rig.Feed("PING");
    // The text comes back without its leading colon, although it contains a space.
    EXPECT_EQ(rig.Immediate(), "PONG abc def\r\n");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"PRIVMSG #c :waiting"});
    EXPECT_EQ(scripts.TextsOf(SE_PING), std::vector<std::vector<std::string>>{{"abc def"}});

    // The script's answer is not looked at.
    scripts.results[SE_PING] = 0;
    // The same answer is expected when the PING carries a sender. Only this PONG is compared,
    // because reading Immediate above has already taken out the first one.
    rig.Feed(":srv PING srv");
    EXPECT_EQ(rig.Immediate(), "PONG srv\r\n");
}

// SE_RAW comes before the dispatch, so a veto there stops everything that follows: prints, session
// changes, answers and further events.
TEST(HandleLine, ARawLineVetoedByAScriptIsOnlyShownRaw)
{
    ScriptEventStub scripts;
    scripts.results[SE_RAW] = 0;
    LineRig rig;
    // Two lines with different effects: this one would set the away flag and print, the PING would
    // send an answer at once and raise SE_PING.
    rig.Feed(":srv 306 me :You have been marked as being away");
    rig.Feed("PING :x");
    // The raw window is filled regardless of the script's answer, so a vetoed line can still be
    // seen there.
    EXPECT_TRUE(rig.sink.SawRaw(":srv 306 me :You have been marked as being away"));
    EXPECT_TRUE(rig.sink.SawRaw("PING :x"));
    EXPECT_TRUE(rig.sink.lines.empty());
    EXPECT_FALSE(rig.connection->Session().Flags.IsSet(SESSION_AWAY));
    // The veto covers the PING too, so a script that vetoes it also suppresses the PONG.
    EXPECT_EQ(rig.Immediate(), "");
    EXPECT_TRUE(scripts.TextsOf(SE_PING).empty());
}

// Ignoring invites applies to the confirmation of an own invite as well, judged by the sender of
// the reply.
TEST(HandleLine, AnInviteConfirmationFromAnIgnoredSenderIsDropped)
{
    IgnoreMgr& ignore = Preferences.GetIgnore();
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask("*!*@bad.host");
    entry->SetEvents(IgnoreInvite);
    // The list belongs to the global Preferences and is shared with other tests, hence the Clear
    // further down.
    ignore.Add(std::move(entry));
    LineRig rig;
    // A sender that is a bare server name has no nick or user part and does not match
    // "*!*@bad.host", although its name ends in that host. This is the one line that gets printed.
    rig.Feed(":srv.bad.host 341 me bob #c");
    rig.Feed(":x!y@bad.host 341 me bob #c");
    // Done before the expectation, so the shared list is empty again whatever the comparison
    // gives.
    ignore.Clear();
    EXPECT_EQ(rig.Printed(), std::vector<std::string>{"current|-|bob has been invited to #c|Invite"});
}

TEST(HandleLine, TopicReplyRaisesItsEventWithTheChannelWindow)
{
    ScriptEventStub scripts;
    LineRig rig;
    // Opened as "#c" while the reply names "#C": both the event and the call have to find this
    // window all the same.
    RecordingChannel& window = rig.host.OpenChannel(*rig.connection, "#c");
    scripts.results[SE_TOPIC] = 0;
    rig.Feed(":srv 332 me #C :new topic");
    // An assertion, because fired.back() below needs at least one event.
    ASSERT_EQ(scripts.TextsOf(SE_TOPIC), std::vector<std::vector<std::string>>{{"new topic"}});
    // The topic event is expected as the last one raised for the line, after SE_RAW. std::get
    // throws if it carries anything but a channel.
    EXPECT_EQ(std::get<ChannelTarget*>(scripts.fired.back().window), &window);
    // Not a veto: the topic is still set and shown.
    EXPECT_EQ(rig.sink.calls, std::vector<std::string>{"#c SetTopic new topic"});
}

// Whoever sees a "begin" has to see exactly one "end", whether the listing finishes, the link goes
// or the server is changed.
TEST(HandleLine, EveryChannelListingTheWindowSeesIsClosed)
{
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        // Then: "" nothing, "lost" the link goes, "change" another server.
        std::string then;
        // The whole sequence in order, so a missing "end" fails as much as a doubled one.
        std::vector<std::string> calls;
    };
    // A listing begins with 321, or with the first 322 if none is open; the second 322 then adds
    // to it without another "begin". After a 323 nothing is open, so the next 322 begins again,
    // and in the last row a lost link adds no second "end".
    const std::vector<Case> cases{
        {"without 321 the first entry begins",
         {":srv 322 me #a 3 :x", ":srv 322 me #b 4 :y", ":srv 323 me :End of LIST"},
         "",
         {"begin", "entry #a 3 x", "entry #b 4 y", "end"}},
        {"a second listing without 321 begins again",
         {":srv 322 me #a 3 :x", ":srv 323 me :End", ":srv 322 me #b 4 :y", ":srv 323 me :End"},
         "",
         {"begin", "entry #a 3 x", "end", "begin", "entry #b 4 y", "end"}},
        {"the link lost between 321 and 323",
         {":srv 321 me Channel :Users Name", ":srv 322 me #a 3 :x"},
         "lost",
         {"begin", "entry #a 3 x", "end"}},
        {"a server change between 321 and 323",
         {":srv 321 me Channel :Users Name"},
         "change",
         {"begin", "end"}},
        {"a finished listing is not ended again", {":srv 321 me Channel :Users", ":srv 323 me :End"}, "lost",
         {"begin", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRig rig;
        ASSERT_TRUE(rig.linked);
        RecordingChanList list;
        // Has to be set before the lines are fed, or the beginning of the listing would not be
        // recorded.
        rig.sink.chanList = &list;
        for (const std::string& line : c.lines)
            rig.Feed(line);
        // Both branches interrupt a listing from outside, without any line from the server. Rows
        // with an empty then go straight to the comparison.
        if (c.then == "lost")
            rig.connection->OnDisconnected(false);
        else if (c.then == "change")
            rig.connection->ChangeServer("127.0.0.1", 1);
        EXPECT_EQ(list.calls, c.calls);
    }
}

}  // namespace
