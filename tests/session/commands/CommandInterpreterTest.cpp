// ExecuteCommand and the built-in commands: lines queued, written at once
// and printed, by context and registration.
#include "tests/session/LineTestRig.h"

#include "lists/AliasesMgr.h"
#include "lists/IgnoreMgr.h"
#include "lists/NotifyMgr.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/seams/ScriptEvaluator.h"
#include "session/seams/VideoChatRequest.h"
#include "session/targets/ChannelTarget.h"
#include "settings/Prefs.h"
#include "settings/Server.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Runs command lines through ServerConnection::ExecuteCommand on a linked rig and compares what
// comes out: lines queued, bytes written at once, lines printed and calls on the sink. One large
// table covers single commands, and the tests after it cover state that outlasts a command, such
// as being away, a pending rejoin, the ignore and notify lists, aliases and the installed seams.
// Those lists and seams are global, so the tests that fill them empty them again. Place picks the
// window a line is typed in, and InServer means no conversation at all.
enum Place { InServer, InChannel, InQuery };

// One typed line and everything it may cause. The fields with defaults are compared too, so a row
// that stops after the printed lines also states that there was no sink call and no immediate
// write.
struct RunCase {
    std::string line;
    Place place;
    bool registered;
    std::vector<std::string> queued;
    std::vector<std::string> printed;
    std::vector<std::string> calls = {};
    std::string immediate = {};
    // Runs after the registered flag is set and just before the command, for rows that need a flag
    // or a queued line first.
    std::function<void(LineRig&)> setup = {};
};

// A rig with the channel #c and the query bob, and the command's context.
struct CommandRig : LineRig {
    // The Part and Away texts are what commands fall back on when the user types none: "leave" in
    // #c sends "PART #c :Leaving" and a bare "away" sends "AWAY :Not here".
    CommandRig()
    {
        channel = &host.OpenChannel(*connection, "#c");
        query = &host.OpenQuery(*connection, "bob");
        connection->EditServer().Part = "Leaving";
        connection->EditServer().Away = "Not here";
    }
    ConversationTarget* Context(Place place) const
    {
        // The default covers InServer: a null context is how a command learns that it was typed
        // outside a channel or query.
        switch (place) {
        case InChannel: return channel;
        case InQuery: return query;
        default: return nullptr;
        }
    }
    void Run(const std::string& line, Place place = InServer) { connection->ExecuteCommand(Context(place), line); }

    RecordingChannel* channel;
    RecordingQuery* query;
};

const std::string kHelp = Label("HELP");

// The command word ends at the first space and not at a tab, so "kick\tbob" is one unknown word.
// "JOIN " has no arguments, but in "join  " the second space already counts as one and is sent on.
// Error texts repeat the word as it was typed. Commands that work on split words close up runs of
// spaces ("notice bob hi  there" sends "hi there"), while those that take the rest of the line as
// it is keep them, as "topic new  topic" and "quote" do.
TEST(ExecuteCommand, RunsTheRowsOfTheTable)
{
    // Several rows turn on the form of an argument. "dns example.com" and "dns ::1" go to the
    // resolver and work offline, but "dns bob" is taken as a nick, which needs a WHO and so a
    // registered link. "whois bob" also asks by WHO, unless SESSION_NO_WHO is set or the argument
    // is a list such as "a,b"; then WHOIS is sent. "part bye all" in #c uses the words as the
    // message, while "part &local" names a channel by its prefix. "query BOB" finds the open query
    // bob regardless of case, so no new window is called for.
    const RunCase cases[] = {
        // The word and its arguments.
        {"join #a", InServer, true, {"JOIN #a"}, {}},
        {"JoIn #a,#b key", InServer, true, {"JOIN #a,#b key"}, {}},
        {"join", InServer, true, {}, {"current|-|I need more arguments for join|Error"}},
        {"JOIN ", InServer, true, {}, {"current|-|I need more arguments for JOIN|Error"}},
        {"join  ", InServer, true, {"JOIN  "}, {}},
        {"names \t#d\t", InServer, true, {"NAMES #d"}, {}},
        {"names \xC3\xA9", InServer, true, {"NAMES \xC3\xA9"}, {}},
        {"kick\tbob", InChannel, true, {}, {"current|-|Sorry, I don't know what kick\tbob means...|Error"}},
        {"foo bar", InServer, true, {}, {"current|-|Sorry, I don't know what foo means...|Error"}},
        // The checks, in order.
        {"kick", InServer, false, {}, {"current|-|I need more arguments for kick|Error"}},
        {"kick bob", InServer, false, {}, {"current|-|Not connected to the server!|Error"}},
        {"kick bob", InServer, true, {}, {"current|-|Not in a channel!|Error"}},
        {"kick bob", InQuery, true, {}, {}},
        {"msg bob hi", InServer, false, {}, {"current|-|Not connected to the server!|Error"}},
        {"away", InServer, true, {"AWAY :Not here"}, {}},
        // Lines passed through.
        {"dccallow +bob", InServer, true, {"DCCALLOW +bob"}, {}},
        {"list >10", InServer, true, {"LIST"}, {}},
        {"mode #c +m", InServer, true, {"MODE #c +m"}, {}},
        {"nick  other", InServer, true, {"NICK  other"}, {}},
        {"quote PRIVMSG x :y  z", InServer, true, {"PRIVMSG x :y  z"}, {}},
        {"raw FOO", InServer, true, {"FOO"}, {}},
        {"userip a b", InServer, true, {"USERIP a b"}, {}},
        {"whowas bob 2", InServer, true, {"WHOWAS bob"}, {}},
        // Mode batches.
        {"ban *!*@x", InChannel, true, {"MODE #c +b *!*@x"}, {}},
        {"unban *!*@x *!*@y", InChannel, true, {"MODE #c -bb *!*@x *!*@y"}, {}},
        {"deop a", InChannel, true, {"MODE #c -o a"}, {}},
        {"voice a", InChannel, true, {"MODE #c +v a"}, {}},
        {"unvoice a", InChannel, true, {"MODE #c -v a"}, {}},
        {"op a", InQuery, true, {}, {"current|-|Not in a channel|Error"}},
        // Messages.
        {"msg bob hello there", InServer, true, {"PRIVMSG bob :hello there"},
         {"current|me|[to bob] hello there|OwnMessage"}},
        {"msg bob", InServer, true, {"PRIVMSG bob :"}, {"current|me|[to bob] |OwnMessage"}},
        {"notice bob hi  there", InServer, true, {"NOTICE bob :hi there"}, {}},
        {"ctcp bob version 1 2", InServer, true, {"PRIVMSG bob :\x01VERSION 1 2\x01"}, {}},
        {"me waves", InChannel, true, {"PRIVMSG #c :\x01" "ACTION waves\x01"}, {"#c|-|me waves|Action"}},
        {"me waves", InQuery, true, {"PRIVMSG bob :\x01" "ACTION waves\x01"}, {"query bob|-|me waves|Action|ns"}},
        {"me", InServer, true, {}, {"current|-|I need more arguments for me|Error"}},
        {"me waves", InServer, true, {}, {"current|-|Not in a channel!|Error"}},
        {"page bob", InServer, true, {"PRIVMSG bob :\x01PAGE\x01"},
         {"current|" + Label("PAGE") + "|Paging bob...|CTCP"}},
        // Channels.
        {"kick bob", InChannel, true, {}, {}, {}, "KICK #c bob\r\n"},
        {"kick bob be  nice", InChannel, true, {}, {}, {}, "KICK #c bob :be nice\r\n"},
        {"topic", InChannel, true, {"TOPIC #c"}, {}},
        {"topic new  topic", InChannel, true, {"TOPIC #c :new  topic"}, {}},
        {"topic new", InQuery, true, {}, {"current|-|Not in a channel|Error"}},
        {"invite ann", InChannel, true, {"INVITE ann #c"}, {}},
        {"invite ann #d", InChannel, true, {"INVITE ann #d"}, {}},
        {"invite ann", InServer, true, {}, {"current|-|You must specify a channel to invite ann to|Error"}},
        {"knock #d", InServer, true, {"KNOCK #d :"}, {}},
        {"knock #d let me in", InServer, true, {"KNOCK #d :let me in"}, {}},
        {"names", InServer, true, {}, {"current|-|You must specify a channel|Error"}},
        {"names", InChannel, true, {"NAMES #c"}, {}},
        {"who", InQuery, true, {}, {"current|-|You must specify a channel|Error"}},
        {"who #d", InChannel, true, {"WHO #d"}, {}},
        {"cycle", InChannel, true, {"PART #c :brb", "JOIN #c"}, {"#c|-|Leaving #c...|Info|nf"}},
        {"cycle", InQuery, true, {}, {}},
        {"part bye all", InChannel, true, {"PART #c :bye all"}, {}},
        {"part #b bye", InChannel, true, {"PART #b :Leaving"}, {}},
        {"leave", InChannel, true, {"PART #c :Leaving"}, {}},
        {"part", InServer, true, {}, {"current|-|You must specify a channel to part|Error"}},
        {"part bye", InQuery, true, {}, {"current|-|You must specify a channel to part|Error"}},
        {"part &local", InServer, true, {"PART &local :Leaving"}, {}},
        // Connection.
        {"quit", InServer, true, {}, {}, {}, "QUIT :Gone testing\r\n"},
        {"quit see  you", InServer, true, {}, {}, {}, "QUIT :see you\r\n"},
        {"nserver other.host 7000", InServer, false, {}, {}, {"open server other.host:7000 with 0 channels"}},
        {"nserver other.host 70000", InServer, false, {}, {}, {"open server other.host:6667 with 0 channels"}},
        {"nserver other.host", InServer, false, {}, {}, {"open server other.host:6667 with 0 channels"}},
        // Look-ups and lists.
        {"whois bob", InServer, true, {"WHO bob"}, {}},
        {"whois a,b", InServer, true, {"WHOIS a,b"}, {}},
        {"whois bob", InServer, true, {"WHOIS bob"}, {}, {},
         {}, [](LineRig& rig) { rig.connection->Session().Flags.Set(SESSION_NO_WHO); }},
        {"query ann", InServer, false, {"WHO ann"}, {}, {"new query ann"}},
        {"query BOB", InServer, true, {"WHO BOB"}, {}},
        {"dns  example.com ", InServer, false, {}, {}, {"lookup example.com"}},
        {"dns ::1", InServer, false, {}, {}, {"lookup ::1"}},
        {"dns bob", InServer, true, {"WHO bob"}, {}},
        {"dns bob", InServer, false, {}, {"current|-|Not connected to a server, cannot find the nick bob|Error"}},
        {"ignore bob PUB", InServer, true, {"WHO bob"}, {}},
        {"ignore bob PUB", InServer, false, {},
         {"current|-|Not connected to a server, cannot find the nick bob|Error"}},
        // Local commands.
        {"clear", InServer, false, {}, {}, {"clear view"}},
        {"clear", InChannel, false, {}, {}, {"#c ClearView"}},
        {"clear", InQuery, false, {}, {}, {"query bob ClearView"}},
        {"clearsendq", InServer, false, {}, {}, {}, {},
         [](LineRig& rig) { rig.connection->Queue().QueueLine("PRIVMSG x :pasted"); }},
        {"help join", InServer, false, {}, {"current|" + kHelp + "|/JOIN <channel>, enters the channel|Local"}},
        {"? RAW", InServer, false, {},
         {"current|" + kHelp + "|/RAW <command>, sends <command> as-is to the server|Local"}},
        {"help nosuch", InServer, false, {}, {"current|-|nosuch: command not found|Error"}},
        {"dcc send bob a  b.txt", InServer, true, {}, {}, {"dcc send bob [a b.txt]"}},
        {"dcc SEND bob", InServer, true, {}, {}, {"dcc send bob []"}},
        {"dcc chat bob", InServer, true, {}, {}, {"query bob OfferDccChat"}},
        {"dcc chat ann", InServer, true, {}, {}, {"new query ann", "query ann OfferDccChat"}},
        {"dcc fetch bob", InServer, true, {}, {"current|-|DCC fetch is something I don't know how to handle|Error"}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.line + (c.place == InChannel ? " in #c" : c.place == InQuery ? " in the query" : ""));
        // A new rig for each row keeps queued lines, flags and windows of one row out of the next.
        CommandRig rig;
        ASSERT_TRUE(rig.linked);
        // The link itself is up in every row. "Not connected to the server!" therefore depends on
        // registration and not on the socket.
        rig.connection->Session().Flags.SetTo(SESSION_REGISTERED, c.registered);
        if (c.setup)
            c.setup(rig);
        rig.Run(c.line, c.place);
        // Queued lines and immediate writes are compared apart, because the difference is part of
        // the behaviour: a kick or a quit must not wait behind lines already in the queue. For
        // clearsendq, the empty list here shows that the line queued by its setup is gone.
        EXPECT_EQ(rig.Queued(), c.queued);
        EXPECT_EQ(rig.Printed(), c.printed);
        EXPECT_EQ(rig.sink.calls, c.calls);
        EXPECT_EQ(rig.Immediate(), c.immediate);
    }
}

// Five nicks are given each time. A limit of 3 makes batches of 3 and 2, and 6 takes all five in
// one line. Limits of 0 and -1 count as 1, since a batch has to take at least one nick for the
// list to come to an end.
TEST(ExecuteCommand, ModeBatchesFollowTheServerLimitOfAtLeastOne)
{
    struct Case {
        int modes;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {3, {"MODE #c +ooo a b c", "MODE #c +oo d e"}},
        {1, {"MODE #c +o a", "MODE #c +o b", "MODE #c +o c", "MODE #c +o d", "MODE #c +o e"}},
        {0, {"MODE #c +o a", "MODE #c +o b", "MODE #c +o c", "MODE #c +o d", "MODE #c +o e"}},
        {-1, {"MODE #c +o a", "MODE #c +o b", "MODE #c +o c", "MODE #c +o d", "MODE #c +o e"}},
        {6, {"MODE #c +ooooo a b c d e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes);
        CommandRig rig;
        rig.connection->Session().Modes = c.modes;
        // The double space must not produce an empty nick, which would use up a place in a batch.
        rig.Run("op a  b c d e", InChannel);
        EXPECT_EQ(rig.Queued(), c.queued);
    }
}

TEST(ExecuteCommand, HelpListsEveryCommandInTableOrder)
{
    CommandRig rig;
    rig.Run("help");
    // Has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(rig.sink.lines.size(), CommandInterpreter::CommandTable().size());
    for (std::size_t i = 0; i < rig.sink.lines.size(); ++i) {
        EXPECT_EQ(rig.sink.lines[i].label, kHelp);
        EXPECT_EQ(rig.sink.lines[i].text, CommandInterpreter::CommandTable()[i].help);
    }
    // The loop compares the output with the table itself, so it would accept any order of the
    // table. These three fixed entries pin the order down; a command added before CLEARSENDQ or
    // after WHOWAS moves them.
    EXPECT_EQ(rig.sink.lines.front().text, "/? [command], shows the help for [command], or the command list");
    EXPECT_EQ(rig.sink.lines[5].text,
              "/CLEARSENDQ, clears the send queue for the server (useful if you pasted the whole English dictionary "
              "by mistake :)");
    EXPECT_EQ(rig.sink.lines.back().text, "/WHOWAS <nick>[,<nick>], tells who <nick> was");
}

// Whether "away" means leaving or coming back depends on the server's last answer, 306 for away
// and 305 for back, and not on what was typed before. The test therefore feeds the numeric between
// two commands; without it the second "away" would not count as a return.
TEST(ExecuteCommand, AwayTogglesOnTheServerAnswersAndSwapsTheNick)
{
    CommandRig rig;
    ServerConnection& c = *rig.connection;
    c.EditServer().Flags.Set(SRV_AWAY_CHANGE_NICK);
    c.EditServer().AwayNick = "me_away";
    rig.Run("away");
    EXPECT_EQ(rig.Queued(), (std::vector<std::string>{"AWAY :Not here", "NICK me_away"}));
    // The old nick is saved and the flag set when the command is sent, before any answer arrives,
    // so that the return knows which nick to ask for.
    EXPECT_EQ(c.Session().SavedNick, "me");
    EXPECT_TRUE(c.Session().Flags.IsSet(SESSION_AWAY_NICK));
    rig.Feed(":srv 306 me_away :You have been marked as being away");
    rig.Run("away");
    // Coming back sends AWAY without a text, which ends the away state by the IRC protocol, and
    // asks for the saved nick.
    EXPECT_EQ(rig.Queued(), (std::vector<std::string>{"AWAY", "NICK me"}));
    EXPECT_FALSE(c.Session().Flags.IsSet(SESSION_AWAY_NICK));
    rig.Feed(":srv 305 me :You are no longer marked as being away");

    // SRV_AWAY_CHANGE_NICK is still set here. An empty away nick alone is enough to keep a NICK
    // line from being sent.
    c.EditServer().AwayNick.clear();
    rig.Run("away  gone  fishing");
    // Just the one space after the command word is taken off, so the second one stays at the start
    // of the message and the run inside it is kept.
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"AWAY : gone  fishing"});
    rig.Feed(":srv 306 me :You have been marked as being away");
    rig.Run("away");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"AWAY"});
}

TEST(ExecuteCommand, AwayStateEndsWithTheConnection)
{
    // Both ways of losing a connection must drop the away state. If SavedNick survived, the next
    // return from away would ask the new server for a nick that belonged to the old one.
    const std::pair<const char*, std::function<void(ServerConnection&)>> ends[] = {
        {"disconnection", [](ServerConnection& c) { c.OnDisconnected(false); }},
        {"server change", [](ServerConnection& c) { c.ChangeServer("127.0.0.1", 1); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        CommandRig rig;
        ServerConnection& c = *rig.connection;
        // Keeps the drop from being followed by a reconnect, which could touch the state checked
        // below.
        c.EditServer().FailureAction = FailureNothing;
        c.EditServer().Flags.Set(SRV_AWAY_CHANGE_NICK);
        c.EditServer().AwayNick = "me_away";
        rig.Run("away");
        rig.Feed(":srv 306 me_away :You have been marked as being away");
        // Called for its effect: it takes out the lines of the old connection, so that the last
        // check sees those of the next one alone.
        rig.Queued();

        end(c);
        EXPECT_FALSE(c.Session().Flags.IsSet(SESSION_AWAY));
        EXPECT_FALSE(c.Session().Flags.IsSet(SESSION_AWAY_NICK));
        EXPECT_EQ(c.Session().SavedNick, "");

        // The next connection goes away without the away nick and comes back:
        // no nick of the old connection is sent.
        c.Session().Nick = "me2";
        // Registration is set by hand in place of a login, which is enough for "away" to pass its
        // check.
        c.Session().Flags.Set(SESSION_REGISTERED);
        c.EditServer().AwayNick.clear();
        rig.Run("away");
        rig.Feed(":srv 306 me2 :You have been marked as being away");
        rig.Run("away");
        // The second command is the return, and it must be a bare AWAY. A NICK line after it would
        // mean that a saved nick had outlived its connection.
        EXPECT_EQ(rig.Queued(), (std::vector<std::string>{"AWAY :Not here", "AWAY"}));
    }
}

// With no channel prefixes announced, "#x" could be taken for a part message and #c would be left
// with the text "#x". The word must still be read as a channel, although the command is typed in
// #c.
TEST(ExecuteCommand, PartAfterAnEmptyChannelTypesNamesTheChannel)
{
    CommandRig rig;
    rig.Feed(":srv 005 me CHANTYPES= :are supported by this server");
    rig.Run("part #x", InChannel);
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"PART #x :Leaving"});
}

TEST(ExecuteCommand, QuitStopsReconnectingAndServerChangesWithAPortText)
{
    CommandRig rig;
    rig.Run("quit");
    EXPECT_TRUE(rig.connection->Session().Flags.IsSet(SESSION_USER_QUIT));

    CommandRig other;
    // A change of server has to work without registration, since it is also the way out of a
    // server that cannot be reached.
    other.connection->Session().Flags.Clear(SESSION_REGISTERED);
    other.Run("server 127.0.0.1 abc");
    EXPECT_EQ(other.connection->Server().Host, "127.0.0.1");
    // "abc" is not a number, so the port becomes 6667.
    EXPECT_EQ(other.connection->Session().Port, 6667);
    EXPECT_TRUE(other.sink.Called("captions Status: 127.0.0.1 | 127.0.0.1"));
}

// The new window gets the settings with another host and port and an empty channel list. The last
// two checks show that the change was made on a copy: the asking connection keeps its two channels
// and its host.
TEST(ExecuteCommand, NewServerWindowTakesACopyWithoutChannels)
{
    CommandRig rig;
    rig.connection->EditServer().Channels = {"#a", "#b"};
    rig.Run("nserver other.host 6697");
    EXPECT_EQ(rig.sink.calls, std::vector<std::string>{"open server other.host:6697 with 0 channels"});
    EXPECT_EQ(rig.connection->Server().ChannelCount(), 2u);
    EXPECT_EQ(rig.connection->Server().Host, "127.0.0.1");
}

TEST(ExecuteCommand, CycleMarksTheChannelForTheRejoin)
{
    CommandRig rig;
    rig.Run("cycle", InChannel);
    // Both marks are set when the command runs, before the server has answered either line.
    EXPECT_EQ(rig.channel->state.Value(), CHAN_REJOIN_PENDING | CHAN_ANNOUNCE_JOIN);

    // A queue that refuses the PART or the JOIN: no rejoin is waited for,
    // so the window still closes when the channel is left.
    for (const std::size_t room : {0, 1}) {
        SCOPED_TRACE(room);
        CommandRig full;
        // Starting at room instead of 0 leaves exactly that many places free.
        for (std::size_t i = room; i < SendQueue::kMaxQueuedLines; ++i)
            full.connection->Queue().QueueLine("NOTICE x :" + std::to_string(i));
        full.Run("cycle", InChannel);
        EXPECT_EQ(full.channel->state.Value(), 0u);
    }
}

TEST(ExecuteCommand, SlapPicksOneOfFiveObjects)
{
    CommandRig rig;
    // A fixed seed makes the picks repeat from run to run. At even odds, the chance that 200 draws
    // miss one of the five objects is about 5 * 0.8^200, so the set below can be expected to fill.
    RandomLineGenerator().seed(7);
    const std::set<std::string> objects = {"a large trout", "a flying window", "Tux, the Linux penguin",
                                           "a huge Unix manual", "a rubber chicken"};
    std::set<std::string> seen;
    const std::string printedStart = "me slaps bob around a bit with ";
    for (int i = 0; i < 200; ++i) {
        rig.sink.lines.clear();
        rig.Run("slap bob", InChannel);
        ASSERT_EQ(rig.sink.lines.size(), 1u);
        const std::string& text = rig.sink.lines.front().text;
        // rfind from position 0 tests for the prefix. It must stop the test on failure, because
        // substr below throws when the text is shorter than the prefix.
        ASSERT_EQ(text.rfind(printedStart, 0), 0u) << text;
        const std::string object = text.substr(printedStart.size());
        // The object is cut out of the printed line and looked for in the sent one, so both must
        // come from the same pick. The literal is split after \x01 because a hex escape runs on as
        // long as hex digits follow, and the A and C of ACTION are such digits.
        EXPECT_EQ(rig.Queued(), std::vector<std::string>{"PRIVMSG #c :\x01" "ACTION slaps bob around a bit with "
                                                         + object + "\x01"});
        seen.insert(object);
    }
    // Comparing whole sets catches an object that is never picked as well as one that is not in
    // the list.
    EXPECT_EQ(seen, objects);
}

TEST(ExecuteCommand, IgnoreOfAMaskAddsItAtOnceAlsoOffline)
{
    CommandRig rig;
    rig.Run("ignore bob!~b@h.d1.d2");
    // From here on the link counts as offline, and the second mask must still be added.
    rig.connection->Session().Flags.Clear(SESSION_REGISTERED);
    rig.Run("ignore ann!a@10.1.2.3 msg ctcp bogus");
    IgnoreMgr& ignore = Preferences.GetIgnore();
    // The list is shared through Preferences, so a count of two relies on it being empty when the
    // test starts. Clear at the end leaves it that way for the next test.
    ASSERT_EQ(ignore.Count(), 2u);
    EXPECT_EQ(ignore.Get(0)->Mask, "*!*b@*.d1.d2");
    EXPECT_EQ(ignore.Get(0)->Events.Value(), 0x1FFu);
    EXPECT_EQ(ignore.Get(1)->Mask, "*!a@10.1.2.*");
    EXPECT_EQ(ignore.Get(1)->Events.Value(), 0x1FEu);
    const std::string ignored = "current|" + Label("IGNORE") + "|";
    EXPECT_EQ(rig.Printed(), (std::vector<std::string>{ignored + "*!*b@*.d1.d2 is now being ignored|Local",
                                                       ignored + "*!a@10.1.2.* is now being ignored|Local"}));
    EXPECT_TRUE(rig.Queued().empty());
    ignore.Clear();
}

TEST(ExecuteCommand, NotifyAddsEachNickOnce)
{
    NotifyMgr& notify = Preferences.GetNotify();
    notify.Clear();
    CommandRig rig;
    rig.Run("notify ann bob ANN");
    // "ANN" is the same nick as "ann", so three words make two entries, and the spelling given
    // first stays.
    ASSERT_EQ(notify.Count(), 2u);
    EXPECT_EQ(notify.Get(0)->Nick, "ann");
    EXPECT_EQ(notify.Get(1)->Nick, "bob");
    notify.Clear();
}

TEST(ExecuteCommand, ScriptCodeAndVideoChatGoToTheirSeams)
{
    std::vector<std::string> evaluated;
    std::vector<std::string> requested;
    // Both callbacks write into local vectors by reference, so they have to be taken out again
    // before the test returns.
    InstallScriptEvaluator([&](std::string_view code) { evaluated.emplace_back(code); });
    InstallVideoChatRequestSender([&](ConnectionContext&, std::string_view nick) { requested.emplace_back(nick); });
    CommandRig rig;
    rig.Run("call  f(1, 2) ");
    rig.Run("dcc lumiko bob");
    rig.Run("DCC LUMIKO ann");
    InstallScriptEvaluator({});
    InstallVideoChatRequestSender({});
    // With the seams empty, both commands must do nothing, and do it silently: the vectors keep
    // their earlier contents and no line is printed.
    rig.Run("call g()");
    rig.Run("dcc lumiko bob");
    // The leading and trailing spaces show that script code is passed on as typed, less the single
    // space after "call".
    EXPECT_EQ(evaluated, std::vector<std::string>{" f(1, 2) "});
    EXPECT_EQ(requested, (std::vector<std::string>{"bob", "ann"}));
    EXPECT_TRUE(rig.sink.lines.empty());
}

// The rest after the alias name is split without trimming. "greet bob" has "bob" as %1 and nothing
// for %2. In "GREET  bob" the second space makes an empty first word, so %1 is empty and %2 is
// "bob", which expands to "msg  hellobob" and sends to an empty target. %s stands for the whole
// rest with its spaces, hence the two spaces in "waves  at all".
TEST(ExecuteCommand, AliasesGetTheUntrimmedRestAndTheirContext)
{
    AliasesMgr& aliases = Preferences.GetAliases();
    aliases.Clear();
    for (const auto& [name, command] : {std::pair{"greet", "msg %1 hello%2"}, std::pair{"wave", "me waves %s"}}) {
        auto alias = std::make_unique<TAlias>();
        alias->Name = name;
        alias->Command = command;
        aliases.Add(std::move(alias));
    }
    aliases.RebuildIndex();
    CommandRig rig;
    rig.Run("greet bob");
    rig.Run("GREET  bob");
    // Typed in #c, because the expansion is a "me", which is refused without a window to act in.
    rig.Run("wave  at all", InChannel);
    aliases.Clear();
    EXPECT_EQ(rig.Queued(), (std::vector<std::string>{"PRIVMSG bob :hello", "PRIVMSG  :hellobob",
                                                      "PRIVMSG #c :\x01" "ACTION waves  at all\x01"}));
}

// Words are parted by spaces, and a run counts as one gap. A tab inside a word stays ("a\tb" is
// one word), but beside a space or at the ends it is dropped. A leading space yields an empty
// first word; that is where the empty %1 of an alias typed with two spaces comes from.
TEST(ExecuteCommand, SplitWords)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a b", {"a", "b"}},
        {"a   b  c", {"a", "b", "c"}},
        {" a b", {"", "a", "b"}},
        {"a \t b", {"a", "b"}},
        {"a\tb", {"a\tb"}},
        {"a b \t", {"a", "b"}},
        {"\tx\t", {"x"}},
    };
    for (const auto& [text, words] : cases) {
        CommandInterpreter::CommandArgs split;
        CommandInterpreter::SplitWords(text, split);
        EXPECT_EQ(split, words) << "[" << text << "]";
    }
}

}  // namespace
