// ChannelModel on a fake connection: typing through the scripts to the
// queue or the context's command line, the two cuts of a long text, the WHO
// after the names only when the queue takes it, closing without a view, and
// a server's member status without a prefix character.
#include "tests/session/FakeConnection.h"
#include "tests/session/ModelTestSupport.h"

#include "irc/HostMask.h"
#include "session/channel/ChannelModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A model in the fake's lists, viewed by a recording view.
struct Rig {
    Rig()
    {
        model = &fake.Make<ChannelModel>(fake, "#c");
        fake.Windows().AddChanWin(model);
        view = std::make_unique<RecordingChannelView>(fake.sink, *model);
        model->SetView(view.get());
    }

    FakeConnection fake;
    ChannelModel* model;
    // Declared last, so it is destroyed first, while the model and the sink it was made with are
    // still there.
    std::unique_ptr<RecordingChannelView> view;
};

// The script comes first, then the registration: a veto leaves the trace empty, and unregistered
// text prints an error after the script has seen it. A command goes on to the command line whether
// or not the connection is registered.
TEST(ChannelModelRoom, WhatIsTypedPassesTheScriptsThenGoesOut)
{
    const struct {
        const char* name;
        bool command;
        std::string typed;
        bool vetoed;
        bool registered;
        std::string input;  // what SE_INPUT got
        std::vector<std::string> trace;
    } cases[] = {
        {"text", false, "hello", false, true, "hello", {"#c: hello", "queue PRIVMSG #c :hello"}},
        {"text vetoed", false, "hello", true, true, "hello", {}},
        {"text before registration", false, "hello", false, false, "hello", {"#c: Not connected to the server!"}},
        {"a command goes to the context with this channel", true, "op  bob", false, true, "/op  bob",
         {"command op  bob in #c"}},
        {"a command vetoed", true, "op bob", true, true, "/op bob", {}},
        {"a command before registration is the interpreter's to refuse", true, "op bob", false, false, "/op bob",
         {"command op bob in #c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptEventStub scripts;
        // A result of 0 for SE_INPUT is the script's veto.
        if (c.vetoed)
            scripts.results[SE_INPUT] = 0;
        Rig rig;
        rig.fake.session.Flags.SetTo(SESSION_REGISTERED, c.registered);
        rig.fake.Forget();
        if (c.command)
            rig.model->InputCommand(c.typed);
        else
            rig.model->InputText(c.typed);
        EXPECT_EQ(rig.fake.Trace(), c.trace);
        // One firing with one text. A command reaches the script with a slash in front, "/op
        // bob", while the command line gets "op  bob" without it; the double blank shows that the
        // typed text is passed on as it is.
        EXPECT_EQ(scripts.TextsOf(SE_INPUT), std::vector<std::vector<std::string>>{{c.input}});
        for (const FakeConnection::Command& command : rig.fake.commands)
            EXPECT_EQ(command.context, rig.model);
    }
}

TEST(ChannelModelRoom, ALongTextIsCutForTheWireAndForTheRowsEachAtItsOwnLength)
{
    // The own mask leaves 498 - 2 - 8 bytes of text in each relayed line.
    const std::string euro = "\xE2\x82\xAC";
    const auto times = [](const std::string& piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // An x is one byte: 1200 splits into 488 + 488 + 224 for the wire and 500 + 500 + 200 for the
    // rows. The euro sign is three bytes: 488 holds 162 of them (486 bytes) and 500 holds 166 (498
    // bytes), leaving 38 and 34 for the second piece. Empty text still gives one empty line and
    // one empty row.
    const struct {
        std::string text;
        std::vector<std::string> wire;
        std::vector<std::string> rows;
    } cases[] = {
        {std::string(1200, 'x'),
         {std::string(488, 'x'), std::string(488, 'x'), std::string(224, 'x')},
         {std::string(500, 'x'), std::string(500, 'x'), std::string(200, 'x')}},
        // Neither cut splits a character.
        {times(euro, 200), {times(euro, 162), times(euro, 38)}, {times(euro, 166), times(euro, 34)}},
        {"", {""}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Rig rig;
        // These eight characters are the 8 in the sum above, and "#c" is the 2. A longer mask
        // would shorten the wire pieces but not the rows.
        rig.fake.session.OwnMask = "me!u@h.x";
        rig.fake.Forget();
        rig.model->Say(c.text);
        std::vector<std::string> wire;
        for (const std::string& line : rig.fake.Queued())
            wire.push_back(line.substr(std::string("PRIVMSG #c :").size()));
        EXPECT_EQ(wire, c.wire);
        std::vector<std::string> rows;
        for (const RecordingSink::Line& line : rig.fake.sink.lines) {
            EXPECT_EQ(line.label, "me");
            EXPECT_EQ(line.kind, EvOwnMessage);
            rows.push_back(line.text);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// A full queue refuses the WHO. No action may be filed then, because no reply would come to end
// it, while a queued WHO leaves exactly one silent action for the channel.
TEST(ChannelModelRoom, TheWhoAfterTheNamesWaitsForRepliesOnlyWhenQueued)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "queue full" : "room in the queue");
        PrefsGuard prefs;
        Preferences.SetWhoOnJoin(true);
        Preferences.SetWhoOnJoinMaxUsers(100);
        Rig rig;
        // Leaves no room in the automatic lane, so the WHO that NamesEnd tries is turned down.
        if (full)
            rig.fake.FillQueue(0, SendLane::Automatic);
        rig.model->NamesReply("@me bob");
        rig.model->NamesEnd();
        if (full) {
            EXPECT_TRUE(rig.fake.Who().Actions().empty());
        } else {
            EXPECT_EQ(rig.fake.Queued(), std::vector<std::string>{"WHO #c"});
            ASSERT_EQ(rig.fake.Who().Actions().size(), 1u);
            EXPECT_EQ(rig.fake.Who().Actions().front().Kind, WHO_SILENT_CHANNEL);
            EXPECT_EQ(rig.fake.Who().Actions().front().Target, "#c");
        }
        // The mark goes whether or not the WHO went out, so a refused one does not leave the
        // channel marked as newly joined.
        EXPECT_FALSE(rig.model->State().IsSet(CHAN_JUST_JOINED));
    }
}

// QPointer turns null when its object is destroyed, which lets the test see when the silent model
// frees itself.
TEST(ChannelModelRoom, WithoutAViewItPrintsNothingAndFreesItselfWhenClosedSilently)
{
    ScriptEventStub scripts;
    FakeConnection fake;
    fake.server.Part = "see you";
    QPointer<ChannelModel> silent = &fake.Make<ChannelModel>(fake, "#a");
    QPointer<ChannelModel> closed = &fake.Make<ChannelModel>(fake, "#b");
    fake.Windows().AddChanWin(silent);
    fake.Windows().AddChanWin(closed);

    silent->AddMessage(std::nullopt, "unseen", EvInfo, false);
    // A silent close takes the channel out of the list and queues no PART; the user's close below
    // queues one with the server's part text.
    silent->CloseSilently();
    EXPECT_EQ(fake.Windows().FindChanWin("#a"), nullptr);
    EXPECT_TRUE(fake.Queued().empty());
    EXPECT_FALSE(silent.isNull()) << "freed from the event loop, not inside the call";
    EXPECT_TRUE(WaitUntil([&] { return silent.isNull(); }));

    closed->WindowClosing();
    // The second call adds no PART, and the two SE_CLOSE events below are fewer than the three
    // closing calls.
    closed->WindowClosing();
    EXPECT_EQ(fake.Queued(), std::vector<std::string>{"PART #b :see you"});
    EXPECT_EQ(fake.Windows().FindChanWin("#b"), nullptr);
    EXPECT_FALSE(closed.isNull());
    EXPECT_EQ(scripts.TextsOf(SE_CLOSE).size(), 2u);
    EXPECT_TRUE(fake.sink.lines.empty());
}

// Modes and characters pair by position: q has "~", a has none. In "+qao a b c", q goes to a; the
// mode a uses up the nick b without changing it, so o still lands on c. The result is "~a b @c
// me".
TEST(ChannelModelRoom, AServerStatusWithoutItsPrefixCharacterTakesItsNickAndChangesNobody)
{
    PrefsGuard prefs;
    Preferences.SetNickSort(0);
    Rig rig;
    rig.fake.session.PrefixModes = "qa";
    rig.fake.session.PrefixChars = "~";
    rig.model->NamesReply("a b c me");
    rig.model->NamesEnd();
    rig.fake.Forget();
    rig.model->ModeChange(FakeConnection::Message(":x!x@h MODE #c +qao a b c"), true);
    EXPECT_EQ(Members(*rig.model), "~a b @c me");
    EXPECT_EQ(rig.fake.Printed(), std::vector<std::string>{"#c|-|x sets mode +qao a b c|Mode|nf"});
}

}  // namespace

// The channels the connection finds a nick in, in list order: "#a #b".
std::string FiledUnder(ConnectionWindows& windows, std::string_view nick)
{
    std::string names;
    for (const QPointer<ChannelTarget>& window : windows.ChannelsWith(nick))
        names += (names.empty() ? "" : " ") + window->Name();
    return names;
}

// Starts each case from me and bob in both channels and carol in #a, applies one step, and asks
// the connection's windows by nick. Lookups ignore letter case, and an empty string means that no
// channel lists the nick.
TEST(ChannelModelRoom, TheConnectionFindsEachMemberInItsChannels)
{
    using Step = std::function<void(FakeConnection&, ChannelModel& a, ChannelModel& b)>;
    const HostMask dave("dave!d@h");
    const HostMask bob("bob!b@h");
    const struct {
        const char* name;
        Step step;
        std::vector<std::pair<std::string, std::string>> filed;
    } cases[] = {
        {"the names", {}, {{"me", "#a #b"}, {"bob", "#a #b"}, {"BOB", "#a #b"}, {"carol", "#a"}, {"dave", ""}}},
        {"a join", [&](FakeConnection&, ChannelModel& a, ChannelModel&) { a.UserJoined(dave); }, {{"dave", "#a"}}},
        {"joins in the other order come in list order",
         [&](FakeConnection&, ChannelModel& a, ChannelModel& b) {
             // Joined in #b first, yet found as "#a #b": the order is that of the window list.
             b.UserJoined(dave);
             a.UserJoined(dave);
         },
         {{"dave", "#a #b"}}},
        {"a part", [&](FakeConnection&, ChannelModel& a, ChannelModel&) { a.UserLeft(bob, "", false); },
         {{"bob", "#b"}}},
        {"a quit", [&](FakeConnection&, ChannelModel&, ChannelModel& b) { b.UserLeft(bob, "", true); },
         {{"bob", "#a"}}},
        {"a kick", [](FakeConnection&, ChannelModel& a, ChannelModel&) { a.Kicked(HostMask("op!o@h"), "Carol", ""); },
         {{"carol", ""}}},
        {"a rename is filed under the new nick",
         [](FakeConnection&, ChannelModel& a, ChannelModel& b) {
             // Each channel is told of the rename separately; the second call uses another letter
             // case and still finds bob.
             a.NickChanged("bob", "robert");
             b.NickChanged("BOB", "robert");
         },
         {{"bob", ""}, {"robert", "#a #b"}}},
        {"a rename onto a stale member",
         [](FakeConnection&, ChannelModel& a, ChannelModel&) { a.NickChanged("bob", "carol"); },
         {{"bob", "#b"}, {"carol", "#a"}}},
        {"a rename in letter case", [](FakeConnection&, ChannelModel& a, ChannelModel&) { a.NickChanged("carol", "Carol"); },
         {{"carol", "#a"}}},
        {"names again, under way: the new list counts",
         [](FakeConnection&, ChannelModel& a, ChannelModel&) { a.NamesReply("@me dave"); },
         {{"me", "#a #b"}, {"bob", "#b"}, {"carol", ""}, {"dave", "#a"}}},
        {"a rejoin's names",
         [](FakeConnection&, ChannelModel& a, ChannelModel&) {
             // Joined starts the channel over, and the two replies then add up to one list until
             // NamesEnd. Carol is in neither, so she is gone.
             a.Joined();
             a.NamesReply("@me dave");
             a.NamesReply("bob");
             a.NamesEnd();
         },
         {{"bob", "#a #b"}, {"carol", ""}, {"dave", "#a"}}},
        {"the window closed", [](FakeConnection&, ChannelModel& a, ChannelModel&) { a.WindowClosing(); },
         {{"me", "#b"}, {"bob", "#b"}, {"carol", ""}}},
        {"the window out of the list",
         [](FakeConnection& f, ChannelModel& a, ChannelModel&) { f.Windows().RemoveChanWin(&a); },
         {{"bob", "#b"}, {"carol", ""}}},
        {"the window gone", [](FakeConnection&, ChannelModel& a, ChannelModel&) { delete &a; },
         {{"bob", "#b"}, {"carol", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConnection fake;
        ChannelModel& a = fake.Make<ChannelModel>(fake, "#a");
        ChannelModel& b = fake.Make<ChannelModel>(fake, "#b");
        fake.Windows().AddChanWin(&a);
        fake.Windows().AddChanWin(&b);
        // Filed before the names of the first: the list's order counts.
        b.NamesReply("me bob");
        b.NamesEnd();
        a.NamesReply("@me bob +carol");
        a.NamesEnd();
        // The first case has no step, and an empty std::function tests false; it checks the names
        // alone.
        if (c.step)
            c.step(fake, a, b);
        // Looks only through the fake, since one step has deleted a.
        for (const auto& [nick, channels] : c.filed)
            EXPECT_EQ(FiledUnder(fake.Windows(), nick), channels) << nick;
    }
}
