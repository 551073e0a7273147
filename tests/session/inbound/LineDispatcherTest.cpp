// LineDispatcher on a fake connection: a line short of a parameter its
// handler needs does nothing at all and reports false, PING is answered on
// the link itself, and CTCP lines leave the inbound room for the context.
#include "tests/session/FakeConnection.h"

#include "session/inbound/LineDispatcher.h"
#include "session/who/WhoQueue.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Check = std::function<void(FakeConnection&)>;

// One line in two forms: cut short by one parameter, and whole. The short form must change nothing
// and the whole one must leave the trace, which shows that the handler exists and that the missing
// parameter alone held it back.
struct ShortCase {
    std::string shortLine;  // one parameter too few
    std::string fullLine;
    std::vector<std::string> trace;  // what the full line does
    bool connecting = false;         // registering rather than registered
    // Left empty by the cases whose trace says enough; the loop tests it first, as an empty
    // std::function throws when called.
    Check check = {};                // more about the full line
};

// A channel #c, a pending WHOIS by WHO for bob and a channel-modes value,
// so that a handler that ran would leave a trace.
void Prepare(FakeConnection& fake, bool connecting)
{
    fake.OpenChannel("#c");
    fake.Who().WhoForWhois("bob");
    fake.session.ChanModes = "x";
    if (connecting) {
        fake.session.Flags.Clear(SESSION_REGISTERED);
        fake.session.Flags.Set(SESSION_CONNECTING);
    }
    // Comes last so that the setup leaves no trace of its own. It drops the record, not the state:
    // the window, the pending WHO and the channel modes are still there for the tests to compare.
    fake.Forget();
}

// Holds the preference off for the length of a scope. The destructor puts back the value found,
// also when a failed ASSERT leaves the test early, so other tests see the shared setting
// unchanged.
class ShowOnConnectOff {
public:
    ShowOnConnectOff() : was_(Preferences.GetShowOnConnect()) { Preferences.SetShowOnConnect(false); }
    ~ShowOnConnectOff() { Preferences.SetShowOnConnect(was_); }

private:
    bool was_;
};

TEST(LineDispatcher, ALineShortOfAParameterDoesNothingAndReportsFalse)
{
    const ShowOnConnectOff showOnConnect;
    // The TOPIC line carries no time of its own, so the expected date is a fixed one: Unix time
    // 1000000000.
    const std::string kDate = "Sunday, 9 September 2001 01:46:40 UTC";
    // In the traces, "write" is a line that reached the link, "queue" one that waits in the send
    // queue, and "call" a request to the connection. Some cases lean on what Prepare set up: 315
    // ends the WHO for bob without a reply having come, so WHOIS bob is queued.
    const ShortCase cases[] = {
        {":bob!b@h PRIVMSG #c", ":bob!b@h PRIVMSG #c :hi", {"#c: hi"}},
        {":bob!b@h NOTICE me", ":bob!b@h NOTICE me :psst", {"sound 1", "current: psst"}, true,
         [](FakeConnection& f) { EXPECT_TRUE(f.session.Flags.IsSet(SESSION_REGISTERED)); }},
        {":op!o@h MODE #c", ":op!o@h MODE #c +m", {"#c ModeChange user #c +m"}},
        {":me!m@h JOIN", ":me!m@h JOIN #new", {"new channel #new", "queue MODE #new"}, false,
         [](FakeConnection& f) { EXPECT_NE(f.Windows().FindChanWin("#new"), nullptr); }},
        {":bob!b@h PART", ":bob!b@h PART #c", {"#c UserLeft bob!b@h []"}},
        {":bob!b@h TOPIC #c", ":bob!b@h TOPIC #c :new",
         {"#c SetTopic new", "#c TopicSetter bob (b@h) | " + kDate, "#c: bob has set the topic to \"new\""}},
        {"ERROR", "ERROR :Closing Link", {"current: Closing Link"}, false,
         [](FakeConnection& f) { EXPECT_FALSE(f.session.Flags.IsSet(SESSION_REGISTERED)); }},
        {":bob!b@h NICK", ":bob!b@h NICK robert", {"#c NickChanged bob robert"}},
        {":op!o@h KICK #c", ":op!o@h KICK #c bob", {"#c Kicked op!o@h bob []"}},
        {":op!o@h INVITE me", ":op!o@h INVITE me #x", {"current: op (o@h) has invited you to #x", "sound 0"}},
        {":op!o@h WALLOPS", ":op!o@h WALLOPS :hi", {"current: hi"}},
        {"PING", "PING :t", {"write PONG t"}},
        // Numeric replies.
        {":srv 001", ":srv 001 me :Welcome", {"status panels", "current: Welcome", "write WHO me"}, true,
         [](FakeConnection& f) {
             EXPECT_TRUE(f.session.Flags.IsSet(SESSION_REGISTERED));
             EXPECT_FALSE(f.session.Flags.IsSet(SESSION_CONNECTING));
         }},
        {":srv 004 me", ":srv 004 me srv v1 io beIklt", {"current: srv v1 io beIklt"}, false,
         [](FakeConnection& f) { EXPECT_EQ(f.session.ChanModes, "beIklt"); }},
        {":srv 005 me", ":srv 005 me MODES=6 :are supported", {"status panels", "current: MODES=6 are supported"},
         false, [](FakeConnection& f) { EXPECT_EQ(f.session.Modes, 6); }},
        {":srv 306 me", ":srv 306 me :You have been marked as being away",
         {"current: You have been marked as being away"}, false,
         [](FakeConnection& f) { EXPECT_TRUE(f.session.Flags.IsSet(SESSION_AWAY)); }},
        {":srv 311 me bob b h *", ":srv 311 me bob b h * :Bob", {"#c SetUserHost bob b@h", "current: bob is b@h Bob"}},
        {":srv 315 me bob", ":srv 315 me bob :End of WHO list", {"queue WHOIS bob"}, false,
         [](FakeConnection& f) { EXPECT_TRUE(f.Who().Actions().empty()); }},
        {":srv 353 me = #c", ":srv 353 me = #c :a b", {"server: #c a b", "#c NamesReply a b"}},
        {":srv 376 me", ":srv 376 me :End of MOTD", {"call EndIdentRegistration"}},
        {":srv 404 me #c", ":srv 404 me #c :Cannot send", {"current: #c: Cannot send"}},
        {":srv 421 me WHO", ":srv 421 me WHO :Unknown command", {"current: WHO: Unknown command", "queue WHOIS bob"},
         false,
         [](FakeConnection& f) {
             // An unknown WHO is remembered, and the WHOIS that was waiting for it is queued
             // directly instead of waiting for an answer that cannot come.
             EXPECT_TRUE(f.session.Flags.IsSet(SESSION_NO_WHO));
             EXPECT_TRUE(f.Who().Actions().empty());
         }},
        {":srv 433 * me", ":srv 433 * me :Nickname is already in use",
         {"call TryNextNick me: Nickname is already in use"}, true},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.fullLine);
        FakeConnection fake;
        Prepare(fake, c.connecting);
        // Taken after Prepare, as the starting flags depend on the case.
        const std::uint32_t flags = fake.session.Flags.Value();

        EXPECT_FALSE(LineDispatcher::Dispatch(FakeConnection::Message(c.shortLine), fake));
        EXPECT_EQ(fake.Trace(), std::vector<std::string>{});
        EXPECT_EQ(fake.session.Flags.Value(), flags);
        // These are the starting values, from Prepare or the fake itself. They catch a handler
        // that changes the session before it notices the missing parameter, which the trace would
        // not show.
        EXPECT_EQ(fake.session.Nick, "me");
        EXPECT_EQ(fake.session.ChanModes, "x");
        EXPECT_EQ(fake.session.Modes, 3);
        EXPECT_EQ(fake.Who().Actions().size(), 1u);
        EXPECT_EQ(fake.Windows().ChanWindows().size(), 1u);

        // The full line runs on the same connection; this works because the short one has left
        // nothing behind, so the trace holds the full line's effects alone.
        EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(c.fullLine), fake));
        EXPECT_EQ(fake.Trace(), c.trace);
        if (c.check)
            c.check(fake);
    }
}

// True means the line was taken, even if nothing was done with it; false is for a known line with
// too few parameters. The cases cover an unknown word, numbers without a handler, and both ends of
// the three-digit range, 000 and 999.
TEST(LineDispatcher, LinesWithoutAHandlerAreTakenAndLeftAlone)
{
    const struct {
        std::string line;
        std::vector<std::string> trace;
    } cases[] = {
        {":srv FOO me :bar", {}},
        {":srv 250 me :Highest connection count: 3", {}},
        {":srv 999 me :unknown", {}},
        {":srv 000 me :zero", {}},
        // These two need no parameter at all.
        {":bob!b@h QUIT", {"#c UserQuit bob!b@h []"}},
        {"PONG", {"current: Received PING reply from the server"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FakeConnection fake;
        Prepare(fake, false);
        EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(c.line), fake));
        EXPECT_EQ(fake.Trace(), c.trace);
    }
}

TEST(LineDispatcher, PingIsAnsweredAtOnceOnlyWhileTheLinkIsUp)
{
    const struct {
        bool linkUp;
        std::string line;
        std::vector<std::string> written;
    } cases[] = {
        {true, "PING :abc def", {"PONG abc def"}},
        {true, ":srv PING srv", {"PONG srv"}},
        {false, "PING :abc", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptEventStub scripts;
        FakeConnection fake;
        // A waiting line shows the order: for "PING :abc def" the PONG is written while this one
        // stays queued.
        fake.Queue().QueueLine("PRIVMSG #c :waiting");
        // With the link down the PONG is neither written nor queued, yet the line counts as taken
        // and the script event still fires.
        fake.linkUp = c.linkUp;
        const IrcMessage ping = FakeConnection::Message(c.line);
        EXPECT_TRUE(LineDispatcher::Dispatch(ping, fake));
        EXPECT_EQ(fake.written, c.written);
        // Ahead of the queue, which keeps its line.
        EXPECT_EQ(fake.Queued(), std::vector<std::string>{"PRIVMSG #c :waiting"});
        EXPECT_EQ(scripts.TextsOf(SE_PING), std::vector<std::vector<std::string>>{{ping.GetParam(0)}});
    }
}

TEST(LineDispatcher, CtcpLinesGoToTheContextAndNowhereElse)
{
    const std::string kBob = ":bob!b@h ";
    // The ACTION literal is split after \x01 because a hex escape takes every hex digit that
    // follows, and A and C are such digits. VERSION, PING and x do not start with one, so they can
    // follow directly.
    const struct {
        std::string line;
        std::vector<std::string> trace;  // "ctcp ..." for a request, "ctcp reply ..." for a reply
    } cases[] = {
        {kBob + "PRIVMSG me :\x01VERSION\x01", {"ctcp VERSION"}},
        {kBob + "PRIVMSG #c :\x01" "ACTION waves\x01", {"ctcp ACTION waves"}},
        {kBob + "PRIVMSG #none :\x01PING 1\x01", {"ctcp PING 1"}},
        // One 0x01 is both ends.
        {kBob + "PRIVMSG me :\x01", {"ctcp "}},
        {kBob + "PRIVMSG me :\x01\x01", {"ctcp "}},
        // Without both ends it is a message.
        {kBob + "PRIVMSG me :\x01VERSION", {"new query bob", "query bob: \x01VERSION", "attention"}},
        {kBob + "PRIVMSG #c :hi\x01", {"#c: hi\x01"}},
        {kBob + "NOTICE me :\x01VERSION Other 2.0\x01", {"ctcp reply VERSION Other 2.0"}},
        {kBob + "NOTICE #c :\x01x\x01", {"ctcp reply x"}},
        // A reply needs a byte between its ends.
        {kBob + "NOTICE me :\x01\x01", {"sound 1", "current: \x01\x01"}},
        {kBob + "NOTICE me :\x01", {"sound 1", "current: \x01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FakeConnection fake;
        fake.OpenChannel("#c");
        fake.Forget();
        EXPECT_TRUE(LineDispatcher::Dispatch(FakeConnection::Message(c.line), fake));
        EXPECT_EQ(fake.Trace(), c.trace);
        for (const FakeConnection::CtcpCall& call : fake.ctcp) {
            EXPECT_EQ(call.sender, "bob!b@h");
            // The target is handed on as the line gave it, so even #none, which has no window,
            // arrives unchanged. Where no CTCP call is expected the loop does nothing, and the
            // trace above has already shown that there was none.
            EXPECT_EQ(call.target, FakeConnection::Message(c.line).GetParam(0));
        }
    }
}

}  // namespace
