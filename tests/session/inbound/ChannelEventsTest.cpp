// ChannelEvents on a fake connection: JOIN, PART, QUIT, NICK, KICK and MODE
// from the own nick and from others, against recording windows.
#include "tests/session/FakeConnection.h"

#include "session/inbound/ChannelEvents.h"
#include "session/inbound/MemberEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Step = std::function<void(FakeConnection&)>;
using Handler = void (*)(const IrcMessage&, ConnectionContext&);

// One row of the table in OwnNickAndOthers: a raw line, the handler it goes to, and what must come
// of it. Each row runs on its own FakeConnection, in the order setup, Forget, handler, trace
// comparison, check, so no row sees windows or state left by another.
struct EventCase {
    const char* name;
    // A plain function pointer, so the static handlers of ChannelEvents and MemberEvents fit the
    // same table.
    Handler handler;
    std::string line;
    // The complete list of recorded calls in order. An empty list means the line must cause none.
    std::vector<std::string> trace;
    // May be left empty, and the connection then starts without any window opened by the test.
    Step setup = {};
    // Looks at state that the trace does not show, such as the own nick or which windows are still
    // listed.
    Step check = {};
};

const Step kChannel = [](FakeConnection& f) { f.OpenChannel("#c"); };
const Step kChannelAndQuery = [](FakeConnection& f) {
    f.OpenChannel("#c");
    f.OpenQuery("bob");
};

TEST(ChannelEvents, OwnNickAndOthers)
{
    using E = ChannelEvents;
    const EventCase cases[] = {
        // JOIN
        {"own join makes the window after asking for the modes", &E::HandleJoin, ":me!m@h JOIN #new",
         {"new channel #new", "queue MODE #new"}, {},
         [](FakeConnection& f) {
             // Looked up in another letter case, while the window keeps the name as the JOIN
             // spelled it.
             ChannelTarget* window = f.Windows().FindChanWin("#NEW");
             ASSERT_NE(window, nullptr);
             EXPECT_EQ(window->Name(), "#new");
             EXPECT_EQ(f.session.OwnMask, "me!m@h") << "the echo shows the relayed mask";
         }},
        {"own join in another letter case into the kept window", &E::HandleJoin, ":ME!m@h JOIN #C",
         {"#c Joined", "queue MODE #C"}, kChannel,
         [](FakeConnection& f) { EXPECT_EQ(f.Windows().ChanWindows().size(), 1u); }},
        {"own join without a host still asks for the modes", &E::HandleJoin, ":me!m@h JOIN #x", {"queue MODE #x"},
         [](FakeConnection& f) { f.Windows().SetHost(nullptr); },
         [](FakeConnection& f) { EXPECT_TRUE(f.Windows().ChanWindows().empty()); }},
        {"another joins", &E::HandleJoin, ":bob!b@h JOIN #c", {"#c UserJoined bob!b@h"}, kChannel},
        {"another joins a channel without a window", &E::HandleJoin, ":bob!b@h JOIN #x", {}, kChannel},
        // PART
        {"another leaves", &E::HandlePart, ":bob!b@h PART #c :bye", {"#c UserLeft bob!b@h [bye]"}, kChannel},
        {"own part closes the window, out of the list first", &E::HandlePart, ":Me!m@h PART #c", {"#c CloseSilently"},
         kChannel, [](FakeConnection& f) { EXPECT_EQ(f.Windows().FindChanWin("#c"), nullptr); }},
        {"own part with a rejoin pending keeps the window", &E::HandlePart, ":me!m@h PART #c :brb", {},
         [](FakeConnection& f) { f.OpenChannel("#c").state.Set(CHAN_REJOIN_PENDING | CHAN_ANNOUNCE_JOIN); },
         [](FakeConnection& f) {
             ChannelTarget* window = f.Windows().FindChanWin("#c");
             ASSERT_NE(window, nullptr);
             // The PART uses up CHAN_REJOIN_PENDING alone. The announce flag stays set for the
             // JOIN that is to follow.
             EXPECT_EQ(window->State().Value(), CHAN_ANNOUNCE_JOIN);
         }},
        {"own part of a channel without a window", &E::HandlePart, ":me!m@h PART #x", {}, kChannel},
        // QUIT
        {"another quits every channel", &MemberEvents::HandleQuit, ":bob!b@h QUIT :gone",
         {"#a UserQuit bob!b@h [gone]", "#b UserQuit bob!b@h [gone]"},
         [](FakeConnection& f) {
             // Two windows, because a QUIT names no channel and must be told to each one.
             f.OpenChannel("#a");
             f.OpenChannel("#b");
         }},
        {"own quit ends the registration, windows untold", &MemberEvents::HandleQuit, ":ME!m@h QUIT :bye",
         {"call EndIdentRegistration"}, kChannel,
         [](FakeConnection& f) { EXPECT_FALSE(f.session.Flags.IsSet(SESSION_REGISTERED)); }},
        // NICK
        {"another's rename reaches channels and queries", &MemberEvents::HandleNick, ":bob!b@h NICK robert",
         {"#c NickChanged bob robert", "query bob NickChanged bob robert"}, kChannelAndQuery,
         [](FakeConnection& f) {
             // The query must be found under the new nick and no longer under the old one, or
             // later messages from this peer would miss it.
             EXPECT_NE(f.Windows().FindQueryWin("robert", false, false), nullptr);
             EXPECT_EQ(f.Windows().FindQueryWin("bob", false, false), nullptr);
         }},
        {"a rename reaches only the queries of that peer, chats included", &MemberEvents::HandleNick, ":bob!b@h NICK robert",
         {"#c NickChanged bob robert", "query bob NickChanged bob robert", "query BOB NickChanged bob robert"},
         [](FakeConnection& f) {
             // The carol query must not appear in the trace. BOB differs from bob in letter case
             // and is marked as a chat, yet it is renamed as well.
             f.OpenChannel("#c");
             f.OpenQuery("bob");
             f.OpenQuery("carol");
             f.OpenQuery("BOB").dcc = true;
         },
         [](FakeConnection& f) {
             EXPECT_NE(f.Windows().FindQueryWin("robert", false, true), nullptr);
             EXPECT_EQ(f.Windows().FindQueryWin("bob", false, false), nullptr);
         }},
        {"own rename", &MemberEvents::HandleNick, ":me!m@h NICK me2", {"status panels", "#c NickChanged me me2"}, kChannel,
         [](FakeConnection& f) { EXPECT_EQ(f.session.Nick, "me2"); }},
        {"own rename without a channel is printed", &MemberEvents::HandleNick, ":me!m@h NICK me2",
         {"status panels", "server: me is now known as me2"}, {},
         [](FakeConnection& f) { EXPECT_EQ(f.session.Nick, "me2"); }},
        {"the own nick in another letter case is someone else", &MemberEvents::HandleNick, ":ME!m@h NICK other",
         {"#c NickChanged ME other"}, kChannel, [](FakeConnection& f) { EXPECT_EQ(f.session.Nick, "me"); }},
        {"own rename to another letter case", &MemberEvents::HandleNick, ":me!m@h NICK ME",
         {"status panels", "#c NickChanged me ME"}, kChannel,
         [](FakeConnection& f) { EXPECT_EQ(f.session.Nick, "ME"); }},
        {"a rename to the same nick", &MemberEvents::HandleNick, ":bob!b@h NICK bob", {}, kChannelAndQuery},
        // KICK: the window decides what an own kick means.
        {"another is kicked", &E::HandleKick, ":op!o@h KICK #c bob :out", {"#c Kicked op!o@h bob [out]"}, kChannel},
        {"own kick keeps the window listed", &E::HandleKick, ":op!o@h KICK #C me :out", {"#c Kicked op!o@h me [out]"},
         kChannel, [](FakeConnection& f) { EXPECT_NE(f.Windows().FindChanWin("#c"), nullptr); }},
        {"a kick from a channel without a window", &E::HandleKick, ":op!o@h KICK #x bob", {}, kChannel},
        // MODE
        {"a channel's mode goes to its window", &E::HandleMode, ":op!o@h MODE #c +o bob",
         {"#c ModeChange user #c +o bob"}, kChannel},
        {"own user modes, own nick in another letter case", &E::HandleMode, ":me MODE ME :+i-w",
         {"server: me sets user mode(s) invisible, don't receive wallops"}},
        {"a channel without a window is only shown", &E::HandleMode, ":op!o@h MODE #x +o me",
         {"server: op sets mode #x +o me"}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConnection fake;
        if (c.setup)
            c.setup(fake);
        // Drops what setup recorded, so the trace holds only what the handler caused.
        fake.Forget();
        c.handler(FakeConnection::Message(c.line), fake);
        EXPECT_EQ(fake.Trace(), c.trace);
        // Runs after the trace comparison, so lookups made in check cannot add to the trace being
        // compared.
        if (c.check)
            c.check(fake);
    }
}

// A channel window that runs a step when told of a quit or a rename, as a
// nested event loop inside the call might.
class HookedChannel : public RecordingChannel {
public:
    using RecordingChannel::RecordingChannel;

    void UserLeft(const HostMask& user, std::string_view reason, bool quit) override
    {
        // Recorded before the hook runs, so the trace shows this call even when the hook deletes
        // windows.
        RecordingChannel::UserLeft(user, reason, quit);
        if (hook)
            hook();
    }
    void NickChanged(std::string_view oldNick, std::string_view newNick) override
    {
        // The same order as in UserLeft: first the record, then the hook.
        RecordingChannel::NickChanged(oldNick, newNick);
        if (hook)
            hook();
    }

    // Empty until a test sets it, and the window then only records.
    std::function<void()> hook;
};

// The query counterpart of HookedChannel, used to delete a query from inside its own rename
// notice.
class HookedQuery : public RecordingQuery {
public:
    using RecordingQuery::RecordingQuery;

    void NickChanged(std::string_view oldNick, std::string_view newNick) override
    {
        RecordingQuery::NickChanged(oldNick, newNick);
        // Must stay the last step: the hook may delete this very object, and no member may be read
        // after that.
        if (hook)
            hook();
    }

    std::function<void()> hook;
};

TEST(ChannelEvents, AWindowThatGoesDuringTheWalkIsSkipped)
{
    {
        SCOPED_TRACE("quit");
        FakeConnection fake;
        auto& first = fake.OpenChannel<HookedChannel>("#a");
        // A QPointer becomes null when its window is deleted, so it never dangles once the hook
        // has run.
        QPointer<RecordingChannel> second = &fake.OpenChannel("#b");
        fake.OpenChannel("#c");
        // #a is told first and deletes #b while the quit is still being passed on. The handler
        // must notice that #b is gone and still go on to #c.
        first.hook = [&] { delete second.data(); };
        MemberEvents::HandleQuit(FakeConnection::Message(":bob!b@h QUIT :gone"), fake);
        EXPECT_EQ(fake.sink.calls,
                  (std::vector<std::string>{"#a UserQuit bob!b@h [gone]", "#c UserQuit bob!b@h [gone]"}));
    }
    {
        SCOPED_TRACE("rename");
        FakeConnection fake;
        auto& channel = fake.OpenChannel<HookedChannel>("#a");
        // This query belongs to another peer, and it disappears while the handler is still busy
        // with the channels.
        QPointer<RecordingQuery> other = &fake.OpenQuery("carol");
        // Made and listed in two steps, because the query has to be of the hooked type.
        auto& query = fake.Make<HookedQuery>(fake.sink, "bob");
        fake.Windows().AddQueryWin(&query);
        QPointer<HookedQuery> self = &query;
        channel.hook = [&] { delete other.data(); };
        // The query deletes itself while being told of the rename, so the handler must not touch
        // it after the call returns.
        query.hook = [&] { delete self.data(); };
        MemberEvents::HandleNick(FakeConnection::Message(":bob!b@h NICK robert"), fake);
        EXPECT_EQ(fake.sink.calls,
                  (std::vector<std::string>{"#a NickChanged bob robert", "query bob NickChanged bob robert"}));
        EXPECT_TRUE(self.isNull());
        // Neither nick may lead to the deleted query: it must not be filed under the new name, nor
        // stay under the old one.
        EXPECT_EQ(fake.Windows().FindQueryWin("robert", false, false), nullptr);
        EXPECT_EQ(fake.Windows().FindQueryWin("bob", false, false), nullptr);
    }
}

// Says no handler is registered for any event.
class NoHandlers : public ScriptEventHost {
public:
    // Installs itself for its own lifetime. The destructor installs null, so no pointer to a
    // destroyed host stays behind.
    NoHandlers() { InstallScriptEventHost(this); }
    ~NoHandlers() override { InstallScriptEventHost(nullptr); }
    int Fire(ScriptEventId, const ScriptEventArgs&) override
    {
        // Only counted. Since Handles answers false for every event, the test expects this to stay
        // at 0.
        ++fired;
        return 1;
    }
    bool Handles(ScriptEventId) const override { return false; }

    int fired = 0;
};

TEST(ChannelEvents, AQuitOrARenameVisitsOnlyTheChannelsOfItsUser)
{
    // Opens 1000 channel windows, #c0 to #c999, and files carol as a member of just three. A
    // handler that told every window would leave 1000 calls in the trace instead of 3.
    const auto open = [](FakeConnection& fake) {
        std::vector<RecordingChannel*> channels;
        for (int i = 0; i < 1000; ++i) {
            channels.push_back(&fake.Make<RecordingChannel>(fake.sink, "#c" + std::to_string(i)));
            fake.Windows().AddChanWin(channels.back());
        }
        // Filed out of list order.
        for (const int i : {999, 17, 500})
            channels[static_cast<std::size_t>(i)]->FileMembers(fake.Windows(), {"carol"});
        // Clears whatever opening the windows recorded, so the tests can compare the whole call
        // list.
        fake.Forget();
    };
    // In list order, although the members were filed as 999, 17, 500. The order of calls must
    // follow the windows, not the filing.
    const std::vector<std::string> carolQuits = {"#c17 UserQuit carol!c@h [split]", "#c500 UserQuit carol!c@h [split]",
                                                 "#c999 UserQuit carol!c@h [split]"};
    // Run with and without a script host, since a host that handles nothing must not widen the
    // walk to all channels.
    for (const bool hostInstalled : {false, true}) {
        SCOPED_TRACE(hostInstalled ? "a host without handlers" : "no host");
        // Declared before the connection, so the host is still installed while the connection is
        // destroyed.
        std::optional<NoHandlers> host;
        if (hostInstalled)
            host.emplace();
        FakeConnection fake;
        open(fake);
        // dave is in none of the channels, so no window may be told.
        MemberEvents::HandleQuit(FakeConnection::Message(":dave!d@h QUIT :split"), fake);
        EXPECT_TRUE(fake.sink.calls.empty());
        // The rename must also move the membership to the new nick. The quit further down comes
        // from carol2 and finds the three channels only if that was done, whatever the letter
        // case.
        MemberEvents::HandleNick(FakeConnection::Message(":carol!c@h NICK Carol2"), fake);
        EXPECT_EQ(fake.sink.calls, (std::vector<std::string>{"#c17 NickChanged carol Carol2",
                                                              "#c500 NickChanged carol Carol2",
                                                              "#c999 NickChanged carol Carol2"}));
        fake.Forget();
        MemberEvents::HandleQuit(FakeConnection::Message(":carol2!c@h QUIT :split"), fake);
        std::vector<std::string> quits = carolQuits;
        // Turns "#c17 UserQuit carol!c@h [split]" into "#c17 UserQuit carol2!c@h [split]". The
        // channel names do not contain carol, so the first match is the nick.
        for (std::string& quit : quits)
            quit.replace(quit.find("carol"), 5, "carol2");
        EXPECT_EQ(fake.sink.calls, quits);
        fake.Forget();
        // The same quit a second time: the first one must have removed the user from the member
        // records, or the three windows would be told again.
        MemberEvents::HandleQuit(FakeConnection::Message(":carol2!c@h QUIT :split"), fake);
        EXPECT_TRUE(fake.sink.calls.empty()) << "gone from the channels it quit";
        if (host) {
            // Handles is asked first, so Fire is not called for an event without a handler.
            EXPECT_EQ(host->fired, 0);
        }
    }
    {
        SCOPED_TRACE("a handler of SE_QUIT hears it once in each channel of the user, in list order");
        // With this host in place the quit must give the same three calls, each once and in list
        // order.
        ScriptEventStub scripts;
        FakeConnection fake;
        open(fake);
        MemberEvents::HandleQuit(FakeConnection::Message(":carol!c@h QUIT :split"), fake);
        EXPECT_EQ(fake.sink.calls, carolQuits);
    }
}

TEST(ChannelEvents, AfterAnOwnRenameRelayedMessagesStayWithin512Bytes)
{
    FakeConnection fake;
    // The own mask supplies the user and host part of the prefix that the server puts before
    // relayed messages.
    fake.session.OwnMask = "me!u@h.x";
    fake.OpenChannel("#c");
    // 19 characters against 2 in the old nick, so the relayed prefix grows by 17 bytes.
    const std::string newNick = "me_with_a_long_nick";
    MemberEvents::HandleNick(FakeConnection::Message(":me!u@h.x NICK " + newNick), fake);
    ASSERT_EQ(fake.session.Nick, newNick);
    // Removes what the rename itself recorded, so that only the message lines are left to measure.
    fake.Forget();

    // 1200 bytes cannot fit in one line, so the queue has to split the text, and the split must
    // use the new nick.
    fake.Queue().SendPrivmsg("#c", std::string(1200, 'x'));
    // 27 bytes here, which leaves 512 - 27 - 2 = 483 for a line. With the old nick the prefix is
    // 10 bytes and 500 would be allowed, and such a line would now reach 529.
    const std::string prefix = ":" + newNick + "!u@h.x ";
    const std::vector<std::string> lines = fake.Queued();
    // Without this the loop below would pass on an empty queue.
    ASSERT_FALSE(lines.empty());
    // The 2 stands for the CR LF that ends each line on the wire and counts toward the 512 bytes.
    for (const std::string& line : lines)
        EXPECT_LE(prefix.size() + line.size() + 2, 512u) << line.size();
}

}  // namespace
