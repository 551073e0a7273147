// The handlers of received command words, 317 and the mode-list replies,
// against recording windows, the ignore list and a recording script host.
#include "tests/session/LineTestRig.h"

#include "lists/IgnoreMgr.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/Prefs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Step = std::function<void(LineRig&, ScriptEventStub&)>;

// One table row. The recorded prints and calls are compared whole and in order, so an empty list
// is a claim of its own: nothing was printed, or nothing was called.
struct CommandCase {
    const char* name;
    // Runs once the rig is linked and before the first line is fed. It is called without a test
    // for emptiness, and an empty std::function would throw, so a row with nothing to prepare
    // passes kNothing.
    Step setup;
    std::vector<std::string> lines;
    // Each string is one printed line with its fields joined by bars: the place, the nick or label
    // ("-" for none), the text and the kind, sometimes with a further mark. "#c|bob|hi all|Normal"
    // is bob's text in the window of #c.
    std::vector<std::string> printed;
    // The effects other than printed text, in the order they happened. A first private message
    // gives "new query bob" and then "attention"; the reverse order would fail.
    std::vector<std::string> calls;
    // Optional, for what the two lists cannot show: session flags, the send queue, raised events.
    // The loop tests it before calling, so rows may leave it out.
    Step check = {};
};

// Adds to the ignore list of the global Preferences, not to the rig, so the entry outlives the
// rig. The table loop clears the list after each row; another test that uses this helper has to
// clear it as well.
void IgnoreMask(const char* mask, std::uint32_t events)
{
    auto entry = std::make_unique<TIgnore>();
    entry->SetMask(mask);
    entry->SetEvents(events);
    // The list takes ownership here and entry is null afterwards, so the mask and the events have
    // to be set before this line.
    Preferences.GetIgnore().Add(std::move(entry));
}

// Drops the window that OpenChannel returns. Tests that need its state or its address call
// OpenChannel themselves.
void Channel(LineRig& rig, const char* name)
{
    rig.host.OpenChannel(*rig.connection, name);
}

// Stores 0 as the answer to one event and leaves the other ids alone. The rows show what a 0
// stops: the text of a private message is not printed, yet its query window still opens and
// attention is still asked for.
void Veto(ScriptEventStub& scripts, ScriptEventId id)
{
    scripts.results[id] = 0;
}

// Stands in for an empty setup, which the loop could not call.
const Step kNothing = [](LineRig&, ScriptEventStub&) {};
// Opens the window in lower case. The first row then sends to "#C" and expects its text in "#c",
// so that row also covers the lookup without regard to letter case.
const Step kChannel = [](LineRig& rig, ScriptEventStub&) { Channel(rig, "#c"); };

// Names the raised events in firing order. SE_RAW is left out because it concerns the received
// line as such and would sit beside the event of the handler under test.
std::vector<std::string> FiredIds(const ScriptEventStub& scripts)
{
    std::vector<std::string> ids;
    for (const ScriptEventStub::Fired& f : scripts.fired)
        if (f.id != SE_RAW)
            ids.emplace_back(ScriptEventConstant(f.id));
    return ids;
}

// One billion seconds after the epoch. The rig's clock returns it, and the 317 and 367 lines carry
// the same number, so one known date serves both the topic change, which takes the clock, and the
// replies, which bring their own time.
constexpr std::time_t kNow = 1000000000;
// The long form of kNow and bound to it: changing one means changing the other. It is in UTC, so
// the expected text does not depend on the time zone of the machine. The list entries use a
// shorter form of the same moment, "9 Sep 2001 01:46:40".
const char* const kNowText = "Sunday, 9 September 2001 01:46:40 UTC";

// Rows do not depend on each other, since each gets its own script stub and rig and leaves an
// empty ignore list. A new row can go anywhere in the table.
TEST(InboundCommands, HandlersPrintAndCallTheirWindows)
{
    // Many rows come in pairs that differ in one condition, such as a window being open or not,
    // and are best changed together. EventDisplay is one such condition: 1 sends notices or
    // invites to the server window and 2 hides them, but a notice from the server itself is
    // printed even with 2. Lines too short for their handler end up raw in the server window, with
    // no calls and no change to the session.
    const CommandCase cases[] = {
        // PRIVMSG
        {"channel message", kChannel, {":bob!b@h PRIVMSG #C :hi all"}, {"#c|bob|hi all|Normal"}, {}},
        {"channel message from an ignored mask", [](LineRig& rig, ScriptEventStub&) {
             // The channel is open, so the missing text can only come from the ignore entry. The
             // check adds that SE_TEXT was not raised either: scripts do not hear of an ignored
             // message.
             Channel(rig, "#c");
             IgnoreMask("*!*@bad.host", IgnoreChannel);
         },
         {":x!y@bad.host PRIVMSG #c :spam"}, {}, {},
         [](LineRig&, ScriptEventStub& s) { EXPECT_TRUE(s.TextsOf(SE_TEXT).empty()); }},
        {"channel message stripped of codes", [](LineRig& rig, ScriptEventStub&) {
             // The literals in the line below are split after the control bytes on purpose. A hex
             // escape takes in every hex digit that follows, so "\x02bold" would read the b as
             // part of the escape, and "\x034red" would do the same with the 4.
             Channel(rig, "#c");
             // This kind of entry keeps the message and removes its formatting. Both 0x02 bytes
             // go, and 0x03 goes together with its colour digit 4, which leaves "bold red".
             IgnoreMask("*!*@h", IgnoreCodes);
         },
         {":bob!b@h PRIVMSG #c :\x02" "bold\x02 \x03" "4red"}, {"#c|bob|bold red|Normal"}, {}},
        {"channel message vetoed", [](LineRig& rig, ScriptEventStub& s) {
             Channel(rig, "#c");
             // With the channel open and nobody ignored, the script's answer is the one thing that
             // can keep this text from being printed.
             Veto(s, SE_TEXT);
         },
         {":bob!b@h PRIVMSG #c :hi"}, {}, {}},
        {"private message opens the query", kNothing, {":bob!b@h PRIVMSG me :hello"},
         {"query bob|bob|hello|Message"}, {"new query bob", "attention"}},
        {"private message to a known query, own nick in other case",
         [](LineRig& rig, ScriptEventStub&) { rig.host.OpenQuery(*rig.connection, "Bob"); },
         {":bob!b@h PRIVMSG ME :again"}, {"query Bob|bob|again|Message"}, {"attention"}},
        {"private message vetoed still opens the query and asks for attention",
         [](LineRig&, ScriptEventStub& s) { Veto(s, SE_TEXT); }, {":bob!b@h PRIVMSG me :hello"}, {},
         {"new query bob", "attention"}},
        {"private message ignored", [](LineRig&, ScriptEventStub&) { IgnoreMask("bob!*@*", IgnorePrivate); },
         {":bob!b@h PRIVMSG me :hello"}, {}, {}},
        {"message to a channel without a window", kNothing, {":bob!b@h PRIVMSG #other :hi"},
         {"query bob|bob|\x02[#other]\x02 hi|Message"}, {"new query bob", "attention"}},
        {"CTCP requests are not messages", kNothing,
         {":bob!b@h PRIVMSG me :\x01VERSION\x01", ":bob!b@h PRIVMSG me :\x01", ":bob!b@h PRIVMSG me"},
         {"current|-|Received CTCP VERSION from bob|CTCP", "current|-|Received CTCP  from bob|CTCP",
          "server|-|:bob!b@h PRIVMSG me|Normal|nf"},
         {}},
        {"a tagged line short of a parameter is printed without its tags", kNothing,
         {"@time=2026-01-01T00:00:00Z;msgid=a\\sb :bob!b@h PRIVMSG me"}, {"server|-|:bob!b@h PRIVMSG me|Normal|nf"}, {}},
        // NOTICE
        {"NOTICE AUTH before registration",
         [](LineRig& rig, ScriptEventStub&) { rig.connection->Session().Flags.Clear(SESSION_REGISTERED); },
         {"NOTICE AUTH :*** Looking up your hostname"}, {"current|-|[AUTH] *** Looking up your hostname|Notice"},
         {"sound 1"},
         [](LineRig& rig, ScriptEventStub&) { EXPECT_TRUE(rig.connection->Session().Flags.IsSet(SESSION_REGISTERED)); }},
        {"notice to @#chan", kChannel, {":bob!b@h NOTICE @#c :ops only"}, {"#c|bob|ops only|Notice"}, {"sound 1"}},
        {"notice to a channel without a window", kNothing, {":bob!b@h NOTICE #x :hey"},
         {"current|bob|[#x] hey|Notice"}, {"sound 1"}},
        {"notice to the own nick without a query", kNothing, {":bob!b@h NOTICE me :psst"},
         {"current|bob|psst|Notice"}, {"sound 1"}},
        {"notice to the own nick with a query",
         [](LineRig& rig, ScriptEventStub&) { rig.host.OpenQuery(*rig.connection, "bob"); },
         {":bob!b@h NOTICE me :psst"}, {"query bob|bob|psst|Notice|ns"}, {"sound 1"}},
        {"server notice, notices hidden",
         [](LineRig& rig, ScriptEventStub&) { rig.connection->EditServer().EventDisplay[6] = 2; },
         {":127.0.0.1 NOTICE me :server speaking"}, {"server|127.0.0.1|server speaking|Notice"}, {"sound 1"},
         [](LineRig&, ScriptEventStub& s) { EXPECT_EQ(FiredIds(s), std::vector<std::string>{"SE_SNOTICE"}); }},
        {"server notice vetoed", [](LineRig&, ScriptEventStub& s) { Veto(s, SE_SNOTICE); },
         {":127.0.0.1 NOTICE me :server speaking"}, {}, {}},
        {"notices to the server window",
         [](LineRig& rig, ScriptEventStub&) { rig.connection->EditServer().EventDisplay[6] = 1; },
         {":bob!b@h NOTICE me :psst"}, {"server|-|[bob => me] psst|Notice"}, {"sound 1"},
         [](LineRig&, ScriptEventStub& s) { EXPECT_EQ(FiredIds(s), std::vector<std::string>{"SE_NOTICE"}); }},
        {"notices hidden: no sound",
         [](LineRig& rig, ScriptEventStub&) { rig.connection->EditServer().EventDisplay[6] = 2; },
         {":bob!b@h NOTICE me :psst"}, {}, {}},
        {"notice vetoed", [](LineRig&, ScriptEventStub& s) { Veto(s, SE_NOTICE); }, {":bob!b@h NOTICE me :psst"}, {},
         {}},
        {"notice ignored", [](LineRig&, ScriptEventStub&) { IgnoreMask("bob!*@*", IgnoreNotices); },
         {":bob!b@h NOTICE me :psst"}, {}, {}},
        {"CTCP reply is no notice", kNothing, {":bob!b@h NOTICE me :\x01VERSION x\x01"},
         {"current|bob|CTCP VERSION reply: x|CTCP"}, {}},
        {"two bytes are too short for a CTCP reply", kNothing, {":bob!b@h NOTICE me :\x01\x01"},
         {"current|bob|\x01\x01|Notice"}, {"sound 1"}},
        // MODE
        {"own user modes", kNothing, {":me MODE me :+iw-s"},
         {"server|-|me sets user mode(s) invisible, receive wallops, don't receive server notices|Info"}, {},
         [](LineRig&, ScriptEventStub& s) {
             // The script receives the mode string as it was sent, in a single text, while the
             // window gets it spelled out in words.
             EXPECT_EQ(s.TextsOf(SE_USERMODE), std::vector<std::vector<std::string>>{{"+iw-s"}});
         }},
        {"letters before a sign are removed", kNothing, {":me MODE me i"},
         {"server|-|me sets user mode(s) not invisible|Info"}, {}},
        {"every letter", kNothing, {":me MODE me +oOr-oOrx"},
         {"server|-|me sets user mode(s) operator, local operator, restricted, not operator, not local operator, "
          "restricted|Info"},
         {}},
        {"away mode, the last one wins", kNothing, {":me MODE me +a-a", ":me MODE me +a"},
         {"server|-|me has returned|Info", "server|-|me is away|Info"}, {}},
        {"channel mode", kChannel, {":op!o@h MODE #c +o bob"}, {}, {"#c ModeChange user #c +o bob"}},
        {"mode of a channel without a window", kNothing, {":b!b@h MODE #never +o me"},
         {"server|-|b sets mode #never +o me|Mode"}, {},
         [](LineRig&, ScriptEventStub& s) { EXPECT_TRUE(s.TextsOf(SE_USERMODE).empty()); }},
        {"mode of another nick", kNothing, {":srv MODE other :+iw"}, {"server|-|srv sets mode other +iw|Mode"}, {}},
        {"own nick in another case", kNothing, {":me MODE ME +i"}, {"server|-|me sets user mode(s) invisible|Info"},
         {}},
        // JOIN, PART, QUIT, KICK
        {"own join opens the window after asking for the modes", kNothing, {":me!m@h JOIN :#new"}, {},
         {"new channel #new"},
         [](LineRig& rig, ScriptEventStub&) {
             // The request for the modes waits in the send queue and is the only line there;
             // joining queues nothing else.
             EXPECT_EQ(rig.Queued(), std::vector<std::string>{"MODE #new"});
             // An assertion rather than an expectation, because front() in the next line is
             // undefined on an empty list.
             ASSERT_EQ(rig.connection->Windows().ChanWindows().size(), 1u);
             // Finds the window under another letter case than the one it was opened with, and
             // compares addresses to show that it is the same window and not a second one.
             EXPECT_EQ(rig.connection->Windows().FindChanWin("#NEW"), rig.connection->Windows().ChanWindows().front().data());
         }},
        {"own join into a kept window", kChannel, {":Me!m@h JOIN #c"}, {}, {"#c Joined"}},
        {"another user joins", kChannel, {":bob!b@h JOIN #c", ":bob!b@h JOIN #none"}, {}, {"#c UserJoined bob!b@h"}},
        {"another user parts", kChannel, {":bob!b@h PART #c :bye now", ":bob!b@h PART #none"}, {},
         {"#c UserLeft bob!b@h [bye now]"}},
        {"own part closes the window", kChannel, {":me!m@h PART #c"}, {}, {"#c CloseSilently"},
         [](LineRig& rig, ScriptEventStub&) { EXPECT_EQ(rig.connection->Windows().FindChanWin("#c"), nullptr); }},
        {"own part with a rejoin pending keeps the window",
         [](LineRig& rig, ScriptEventStub&) {
             // Sets two bits so that the check can tell which of them the part consumes. With the
             // rejoin pending, no CloseSilently is expected, unlike in the row before.
             rig.host.OpenChannel(*rig.connection, "#c").state.Set(CHAN_REJOIN_PENDING | CHAN_ANNOUNCE_JOIN);
         },
         {":me!m@h PART #c :brb"}, {}, {},
         [](LineRig& rig, ScriptEventStub&) {
             ChannelTarget* window = rig.connection->Windows().FindChanWin("#c");
             // Stops before the state is read through a null pointer, which is what the lookup
             // gives once a window has been closed.
             ASSERT_NE(window, nullptr);
             // Compares the whole value instead of testing one bit: the pending bit must be gone,
             // the announce bit kept and no other bit added. A second own part would therefore
             // find nothing pending.
             EXPECT_EQ(window->State().Value(), CHAN_ANNOUNCE_JOIN);
         }},
        {"a quit reaches every channel",
         [](LineRig& rig, ScriptEventStub&) {
             // Neither window has been told that bob is on its channel. The quit is still expected
             // in both, in the order they were opened, so it is up to each window to know its
             // members.
             Channel(rig, "#a");
             Channel(rig, "#b");
         },
         {":bob!b@h QUIT :Quit: bye"}, {}, {"#a UserQuit bob!b@h [Quit: bye]", "#b UserQuit bob!b@h [Quit: bye]"}},
        {"own quit", kChannel, {":me!m@h QUIT :bye"}, {}, {},
         [](LineRig& rig, ScriptEventStub&) {
             // The own quit ends the registration but does not go to the channel: #c is open and
             // no UserQuit is expected in it.
             EXPECT_FALSE(rig.connection->Session().Flags.IsSet(SESSION_REGISTERED));
             // FindUser gives an empty string for a port without an entry, so this shows that the
             // ident entry of this connection was removed.
             EXPECT_EQ(rig.identd.FindUser(rig.connection->GetSocket()->LocalPort()), "");
         }},
        {"kick", kChannel, {":op!o@h KICK #c bob :behave", ":op!o@h KICK #none bob"}, {},
         {"#c Kicked op!o@h bob [behave]"}},
        // TOPIC, ERROR
        {"topic change", kChannel, {":bob!b@h TOPIC #c :new topic", ":bob!b@h TOPIC #none :x"},
         {"#c|-|bob has set the topic to \"new topic\"|Topic"},
         {"#c SetTopic new topic", std::string("#c TopicSetter bob (b@h) | ") + kNowText},
         [](LineRig&, ScriptEventStub& s) { EXPECT_TRUE(FiredIds(s).empty()); }},
        {"error", kNothing, {"ERROR :Closing Link: me (Bye)"}, {"current|-|Closing Link: me (Bye)|Error"}, {},
         [](LineRig& rig, ScriptEventStub& s) {
             // An ERROR with a text ends the registration at once, without waiting for the link to
             // close.
             EXPECT_FALSE(rig.connection->Session().Flags.IsSet(SESSION_REGISTERED));
             EXPECT_EQ(FiredIds(s), std::vector<std::string>{"SE_ERROR"});
         }},
        // NICK
        {"own nick in another letter case is not the own nick", kNothing, {":ME!m@h NICK other"},
         {"server|-|ME is now known as other|NickChange"}, {},
         [](LineRig& rig, ScriptEventStub&) { EXPECT_EQ(rig.connection->Session().Nick, "me"); }},
        {"own nick", kNothing, {":me!m@h NICK me2"}, {"server|-|me is now known as me2|NickChange"},
         {"status panels"}, [](LineRig& rig, ScriptEventStub&) { EXPECT_EQ(rig.connection->Session().Nick, "me2"); }},
        {"nick change with channels and queries",
         [](LineRig& rig, ScriptEventStub&) {
             // Open channels hear of the change before the queries, and with a channel open no
             // line goes to the server window. The next row has only a query, and there the server
             // window does get the line.
             Channel(rig, "#c");
             rig.host.OpenQuery(*rig.connection, "bob");
         },
         {":bob!b@h NICK robert"}, {}, {"#c NickChanged bob robert", "query bob NickChanged bob robert"}},
        {"nick change reaches the queries without a channel",
         [](LineRig& rig, ScriptEventStub&) { rig.host.OpenQuery(*rig.connection, "bob"); }, {":bob!b@h NICK robert"},
         {"server|-|bob is now known as robert|NickChange"}, {"query bob NickChanged bob robert"}},
        // INVITE, WALLOPS
        {"invite", kNothing, {":op!o@h INVITE me :#x"}, {"current|-|op (o@h) has invited you to #x|Invite"},
         {"sound 0"}},
        {"invite to the server window",
         [](LineRig& rig, ScriptEventStub&) { rig.connection->EditServer().EventDisplay[5] = 1; },
         {":op!o@h INVITE me #x"}, {"server|-|op (o@h) has invited you to #x|Invite"}, {"sound 0"}},
        {"invites hidden", [](LineRig& rig, ScriptEventStub&) { rig.connection->EditServer().EventDisplay[5] = 2; },
         {":op!o@h INVITE me #x"}, {}, {}},
        {"invite vetoed", [](LineRig&, ScriptEventStub& s) { Veto(s, SE_INVITE); }, {":op!o@h INVITE me #x"}, {}, {}},
        {"wallops", kNothing, {":op!o@h WALLOPS :maintenance"}, {"current|-|maintenance|Wallops"}, {}},
        {"wallops vetoed", [](LineRig&, ScriptEventStub& s) { Veto(s, SE_WALLOPS); },
         {":op!o@h WALLOPS :maintenance"}, {}, {}},
        {"lower-case words are dispatched", kChannel, {":bob!b@h privmsg #c :hi"}, {"#c|bob|hi|Normal"}, {}},
        // Lines too short for their handler: shown raw in the server window, nothing else
        {"kick without a nick", kChannel, {":op!o@h KICK #c"}, {"server|-|:op!o@h KICK #c|Normal|nf"}, {}},
        {"privmsg without text", kChannel, {":bob!b@h PRIVMSG #c"}, {"server|-|:bob!b@h PRIVMSG #c|Normal|nf"}, {}},
        {"topic without the topic", kChannel, {":bob!b@h TOPIC #c"}, {"server|-|:bob!b@h TOPIC #c|Normal|nf"}, {}},
        {"join without a channel", kChannel, {":bob!b@h JOIN"}, {"server|-|:bob!b@h JOIN|Normal|nf"}, {}},
        {"part without a channel", kChannel, {":me!m@h PART"}, {"server|-|:me!m@h PART|Normal|nf"}, {},
         [](LineRig& rig, ScriptEventStub&) { EXPECT_NE(rig.connection->Windows().FindChanWin("#c"), nullptr); }},
        {"invite without a channel", kNothing, {":op!o@h INVITE me"}, {"server|-|:op!o@h INVITE me|Normal|nf"}, {},
         [](LineRig&, ScriptEventStub& s) { EXPECT_TRUE(FiredIds(s).empty()); }},
        {"own mode without modes", kNothing, {":me MODE me"}, {"server|-|:me MODE me|Normal|nf"}, {},
         [](LineRig&, ScriptEventStub& s) { EXPECT_TRUE(FiredIds(s).empty()); }},
        {"error without a text", kNothing, {"ERROR"}, {"server|-|ERROR|Normal|nf"}, {},
         [](LineRig& rig, ScriptEventStub&) {
             // A bare ERROR never reaches the handler, so the registration survives it, in
             // contrast to the ERROR with a text above.
             EXPECT_TRUE(rig.connection->Session().Flags.IsSet(SESSION_REGISTERED));
         }},
        {"nick without the new nick", kChannel, {":me!m@h NICK"}, {"server|-|:me!m@h NICK|Normal|nf"}, {},
         [](LineRig& rig, ScriptEventStub&) { EXPECT_EQ(rig.connection->Session().Nick, "me"); }},
        {"wallops without a text", kNothing, {":op!o@h WALLOPS"}, {"server|-|:op!o@h WALLOPS|Normal|nf"}, {}},
        {"a rename to the same nick prints nothing", kChannel, {":y!y@h NICK y", ":me!m@h NICK :me"}, {}, {}},
        {"a rename to the same nick without a channel", kNothing, {":y!y@h NICK y"}, {}, {}},
        {"italic 0x1D reaches the channel as sent", kChannel, {":bob!b@h PRIVMSG #c :\x1D" "slanted\x1D plain"},
         {"#c|bob|\x1D" "slanted\x1D plain|Normal"}, {}},
        // 317 and the mode lists
        {"idle with zeros", kNothing, {":srv 317 me bob 0 0 :seconds idle, signon time"},
         {"current|-|bob has been idle 0 secs|Whois"}, {}},
        {"idle and sign-on", kNothing, {":srv 317 me bob 3725 1000000000 :seconds idle, signon time"},
         {std::string("current|-|bob has been idle 1 hour, 2 minutes, 5 secs, signed on ") + kNowText + "|Whois"},
         {}},
        {"ban list without the dialog", kChannel,
         {":srv 367 me #c *!*@bad op 1000000000", ":srv 368 me #c :End of Channel Ban List"},
         {"current|-|#c: *!*@bad|Info", "current|-|#c: End of Channel Ban List|Info"}, {}},
        {"mode lists with the dialog open",
         [](LineRig& rig, ScriptEventStub&) { rig.host.OpenChannel(*rig.connection, "#c").propertiesOpen = true; },
         {":srv 367 me #c *!*@bad op 1000000000", ":srv 348 me #c *!*@good op 0", ":srv 346 me #c bob!*@* op",
          ":srv 368 me #c :End of Channel Ban List"},
         {},
         {"#c AddListEntry 0 *!*@bad op [9 Sep 2001 01:46:40]", "#c AddListEntry 1 *!*@good op []",
          "#c AddListEntry 2 bob!*@* op []"}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the rig, so it exists while the rig connects and is destroyed after it.
        ScriptEventStub scripts;
        // The fixed clock makes the time in the TopicSetter call predictable. With the real clock
        // that text would differ on each run.
        LineRig rig(Settings("127.0.0.1", 0), [] { return kNow; });
        // A failure here leaves the whole test, not just this row. No ignore entry can be left
        // behind by that, because setup has not run yet.
        ASSERT_TRUE(rig.linked);
        // Forgets what was raised while connecting. Checks such as FiredIds(s).empty() would
        // otherwise count those events too.
        scripts.fired.clear();
        // Comes after linking because the setups use rig.connection, and after the clearing so
        // that the answers they store apply to the fed lines.
        c.setup(rig, scripts);
        for (const std::string& line : c.lines)
            rig.Feed(line);
        // Expectations, not assertions, so that a failing row still reaches the clearing of the
        // ignore list at the end and the remaining rows still run.
        EXPECT_EQ(rig.Printed(), c.printed);
        EXPECT_EQ(rig.sink.calls, c.calls);
        if (c.check)
            c.check(rig, scripts);
        // Without this, the entry for bob!*@* with IgnorePrivate would silence bob's private
        // messages in later rows as well.
        Preferences.GetIgnore().Clear();
    }
}

// Shows which kind of window each event carries: the channel for a channel message, the query for
// a private one and the connection itself for a notice.
TEST(InboundCommands, ScriptEventsCarryTheirWindowAndTexts)
{
    ScriptEventStub scripts;
    LineRig rig;
    // Kept as a reference because the event must carry this very window, which is compared by
    // address below.
    RecordingChannel& channel = rig.host.OpenChannel(*rig.connection, "#c");
    scripts.fired.clear();
    rig.Feed(":bob!b@h PRIVMSG #c :to the channel");
    rig.Feed(":bob!b@h PRIVMSG me :to me");
    rig.Feed(":bob!b@h NOTICE me :a notice");
    rig.Feed(":op!o@h INVITE me #x");
    // Holds pointers into scripts.fired, so no line may be fed once they are collected: a new
    // event could move the elements they point to.
    std::vector<const ScriptEventStub::Fired*> events;
    for (const ScriptEventStub::Fired& f : scripts.fired)
        if (f.id != SE_RAW)
            events.push_back(&f);
    // The indices 0 to 3 below depend on this count. It also shows that each of the four lines
    // raised exactly one event besides SE_RAW.
    ASSERT_EQ(events.size(), 4u);
    // std::get throws when the variant holds another kind of window, so the kind is tested
    // together with the address.
    EXPECT_EQ(std::get<ChannelTarget*>(events[0]->window), &channel);
    EXPECT_EQ(events[0]->mask, "bob!b@h");
    EXPECT_EQ(events[0]->texts, std::vector<std::string>{"to the channel"});
    // The test did not open this query; the private message did. It can be looked up only after
    // the lines were fed.
    QueryTarget* query = rig.connection->Windows().FindQueryWin("bob", false, false);
    // Without this, a missing query and an event with a null window would compare equal in the
    // next line.
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(std::get<QueryTarget*>(events[1]->window), query);
    EXPECT_EQ(events[1]->texts, std::vector<std::string>{"to me"});
    // The query for bob is open by now, yet the event of his notice carries the connection and not
    // that query.
    EXPECT_EQ(std::get<ConnectionContext*>(events[2]->window), rig.connection.get());
    EXPECT_EQ(events[2]->id, SE_NOTICE);
    EXPECT_EQ(events[3]->id, SE_INVITE);
    // The channel is the only text; the invited nick is not passed on.
    EXPECT_EQ(events[3]->texts, std::vector<std::string>{"#x"});
}

// Covers a connection that has no one to create windows: joins, messages, renames and name lists
// have to pass without a crash and without entries in the window lists.
TEST(InboundCommands, WithoutWindowsMessagesGoNowhereAndNothingBreaks)
{
    ScriptEventStub scripts;
    LineRig rig;
    // From here on, an own join or a private message cannot produce a window. The lines below
    // would otherwise open #c and a query for bob.
    rig.connection->Windows().SetHost(nullptr);
    for (const char* line : {":me!m@h JOIN #c", ":bob!b@h PRIVMSG me :hello", ":bob!b@h PRIVMSG #c :hi",
                             ":bob!b@h NICK robert", ":me!m@h PART #c", ":srv 353 me = #c :@me"})
        rig.Feed(line);
    EXPECT_TRUE(rig.connection->Windows().ChanWindows().empty());
    EXPECT_TRUE(rig.connection->Windows().QueryWindows().empty());
    // One for each PRIVMSG. The message to #c counts as well, since without a channel window it is
    // handled like a private one. No "new channel" or "new query" may appear.
    EXPECT_EQ(rig.sink.calls, (std::vector<std::string>{"attention", "attention"}));
    // The rename is printed because no channel is there to show it, and the names reply goes to
    // the server window with or without a channel. The texts of both messages are not printed
    // anywhere.
    EXPECT_EQ(rig.Printed(), (std::vector<std::string>{"server|-|bob is now known as robert|NickChange",
                                                       "server|-|#c @me|Info|nf"}));
}

// Deletes windows behind the back of the lists that hold them, then checks that later lines pass
// over the dead entries and still reach the live ones.
TEST(InboundCommands, WindowsThatWentAwayAreSkipped)
{
    LineRig rig;
    Channel(rig, "#a");
    // Deletes the window itself without RemoveChanWin, so the list is not told. At this point #a
    // is the only entry, which is why front() is the right one.
    delete rig.connection->Windows().ChanWindows().front().data();
    // Opened after the deletion, so that a walk over the channels has to get past a dead entry
    // before it reaches a live one.
    Channel(rig, "#b");
    rig.host.OpenQuery(*rig.connection, "bob");
    delete rig.connection->Windows().QueryWindows().front().data();
    rig.Feed(":bob!b@h NICK robert");
    rig.Feed(":robert!b@h QUIT :bye");
    // Only #b is called. The second line comes from robert, the new nick, as it would after a real
    // rename.
    EXPECT_EQ(rig.sink.calls, (std::vector<std::string>{"#b NickChanged bob robert", "#b UserQuit robert!b@h [bye]"}));
    // A lookup by the name of a deleted window finds nothing, even though its entry was never
    // removed explicitly.
    EXPECT_EQ(rig.connection->Windows().FindChanWin("#a"), nullptr);

    // #b is still alive, so this is the ordinary removal. The list has to be empty afterwards,
    // which means that the dead entry of #a must not remain either.
    rig.connection->Windows().RemoveChanWin(rig.connection->Windows().FindChanWin("#b"));
    // The query was deleted above, so this lookup has no live window to offer; the removal has to
    // cope with that and still leave an empty list.
    rig.connection->Windows().RemoveQueryWin(rig.connection->Windows().FindQueryWin("bob", false, false));
    EXPECT_TRUE(rig.connection->Windows().ChanWindows().empty());
    EXPECT_TRUE(rig.connection->Windows().QueryWindows().empty());
}

// Units that are zero are left out, and a unit of one is written in the singular. Zero and
// negative durations both give "0 secs", so the text is never empty.
TEST(InboundCommands, FormatDuration)
{
    // 3725 is 3600 + 2 * 60 + 5, hence "1 hour, 2 minutes, 5 secs". 90061 is 86400 + 3600 + 60 + 1
    // and uses every unit once. The last row has neither hours nor seconds and skips both.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 secs"},
        {-5, "0 secs"},
        {1, "1 sec"},
        {61, "1 minute, 1 sec"},
        {3725, "1 hour, 2 minutes, 5 secs"},
        {86400, "1 day"},
        {90061, "1 day, 1 hour, 1 minute, 1 sec"},
        {2 * 86400 + 120, "2 days, 2 minutes"},
    };
    // The number is added to the message because the rows have no names.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

}  // namespace
