// QuerySession on a fake connection, without a chat: typing through the
// scripts to the queue or the context's command line, the two cuts of a
// long text, and closing once, from the event loop when asked.
#include "tests/session/FakeConnection.h"
#include "tests/session/ModelTestSupport.h"

#include "session/query/QuerySession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Also records the requests to close and to come to the front.
class RequestsView : public RecordingQueryView {
public:
    RequestsView(RecordingSink& sink, QuerySession& session) : RecordingQueryView(sink, session), sink_(sink) {}

    // Notes the request and leaves the session open, so a test can tell being asked to close from
    // being closed.
    void CloseRequested() override { sink_.Note("close requested"); }
    void ActivateRequested() override { sink_.Note("front"); }

private:
    RecordingSink& sink_;
};

// A session as the application has it, listed and with a view. The closing test looks the window
// up through that list. The members are destroyed in reverse order, so the view goes before the
// fake connection whose sink it refers to.
struct Rig {
    Rig()
    {
        session = &fake.Make<QuerySession>(fake, "bob");
        fake.Windows().AddQueryWin(session);
        view = std::make_unique<RequestsView>(fake.sink, *session);
        session->SetView(view.get());
    }

    FakeConnection fake;
    QuerySession* session;
    std::unique_ptr<RequestsView> view;
};

TEST(QuerySession, WhatIsTypedPassesTheScriptsThenGoesOut)
{
    // The trace holds what is shown and what is sent, in that order: a text appears in the window
    // before it is queued. A veto leaves it empty, and without registration the error line is all
    // there is.
    const struct {
        const char* name;
        bool command;
        std::string typed;
        bool vetoed;
        bool registered;
        std::vector<std::string> trace;
    } cases[] = {
        {"text", false, "hello", false, true, {"query bob: hello", "queue PRIVMSG bob :hello"}},
        {"an empty text sends a blank", false, "", false, true, {"query bob:  ", "queue PRIVMSG bob : "}},
        {"text vetoed", false, "hello", true, true, {}},
        {"text before registration", false, "hello", false, false, {"query bob: Not connected to the server!"}},
        // Without a chat an action is the interpreter's too.
        {"ME without a chat", true, "ME waves", false, true, {"command ME waves in query bob"}},
        {"a command", true, "whois  bob", false, true, {"command whois  bob in query bob"}},
        {"a command vetoed", true, "whois bob", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must exist before anything is typed, as it is what answers the SE_INPUT event; a result
        // of 0 stops the input.
        ScriptEventStub scripts;
        if (c.vetoed)
            scripts.results[SE_INPUT] = 0;
        Rig rig;
        rig.fake.session.Flags.SetTo(SESSION_REGISTERED, c.registered);
        // Drops what the setting up left behind, so that the trace starts with the typed input.
        rig.fake.Forget();
        if (c.command)
            rig.session->InputCommand(c.typed);
        else
            rig.session->InputText(c.typed);
        EXPECT_EQ(rig.fake.Trace(), c.trace);
        // Scripts get the input as it was typed: the empty text is still empty here, though a
        // blank goes out, and a command gets a "/" in front. The event also comes before
        // registration.
        EXPECT_EQ(scripts.TextsOf(SE_INPUT), std::vector<std::vector<std::string>>{{(c.command ? "/" : "") + c.typed}});
        for (const RecordingSink::Line& line : rig.fake.sink.lines) {
            EXPECT_TRUE(line.noFilter);
            EXPECT_TRUE(line.noSound);
            EXPECT_EQ(line.kind, c.registered ? EvOwnMessage : EvError);
        }
        // The interpreter is given the window the command was typed in, so that its output and
        // target can follow it.
        for (const FakeConnection::Command& command : rig.fake.commands)
            EXPECT_EQ(command.context, rig.session);
    }
}

TEST(QuerySession, ALongTextIsCutForTheWireAndForTheRowsEachAtItsOwnLength)
{
    // The own mask leaves 498 - 3 - 8 bytes of text in each relayed line.
    const std::string euro = "\xE2\x82\xAC";
    // Repeats whole characters, so an expected piece cannot end inside one.
    const auto times = [](const std::string& piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // For the wire, 498 - 3 - 8 leaves 487 bytes, and 1200 is 487 + 487 + 226. A euro sign takes
    // three bytes and is not split: 162 of them make 486 bytes, a 163rd would not fit, and 38
    // remain. Rows are cut at 500 bytes, which holds 166 signs (498 bytes) and leaves 34.
    const struct {
        std::string text;
        std::vector<std::string> wire;
        std::vector<std::string> rows;
    } cases[] = {
        {std::string(1200, 'x'),
         {std::string(487, 'x'), std::string(487, 'x'), std::string(226, 'x')},
         {std::string(500, 'x'), std::string(500, 'x'), std::string(200, 'x')}},
        {times(euro, 200), {times(euro, 162), times(euro, 38)}, {times(euro, 166), times(euro, 34)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Rig rig;
        // Eight bytes long, and set before Say() because the cut for the wire depends on its
        // length.
        rig.fake.session.OwnMask = "me!u@h.x";
        rig.session->Say(c.text);
        std::vector<std::string> wire;
        // Takes off the command and target, so that the text alone is compared with the expected
        // pieces.
        for (const std::string& line : rig.fake.Queued())
            wire.push_back(line.substr(std::string("PRIVMSG bob :").size()));
        EXPECT_EQ(wire, c.wire);
        std::vector<std::string> rows;
        for (const RecordingSink::Line& line : rig.fake.sink.lines)
            rows.push_back(line.text);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(QuerySession, ClosingLeavesTheListsOnceAndARequestWaitsForTheEventLoop)
{
    ScriptEventStub scripts;
    {
        SCOPED_TRACE("closed by its window");
        Rig rig;
        rig.session->WindowClosing();
        // The second call must find the session closed already: the window is gone from the list
        // and the scripts hear of one closing, not two.
        rig.session->WindowClosing();
        EXPECT_EQ(rig.fake.Windows().FindQueryWin("bob", false, false), nullptr);
        EXPECT_EQ(scripts.TextsOf(SE_CLOSE).size(), 1u);
        // Closed already: a request does nothing.
        rig.session->RequestClose();
        // Long enough for a wrongly posted request to reach the view.
        RunEventLoopFor(20);
        EXPECT_TRUE(rig.fake.sink.calls.empty());
    }
    // The stub is shared by the three blocks, so the closing counted above is dropped before the
    // next ones.
    scripts.fired.clear();
    {
        SCOPED_TRACE("a request with a view asks the view");
        Rig rig;
        rig.session->BringToFront();
        rig.session->RequestClose();
        // BringToFront() reaches the view at once, whereas the request to close is still waiting
        // for the event loop.
        EXPECT_EQ(rig.fake.sink.calls, std::vector<std::string>{"front"});
        EXPECT_TRUE(WaitUntil([&] { return rig.fake.sink.Called("close requested"); }));
        // With a view the decision is left to it. This one does nothing, so the window stays
        // listed and no closing is reported.
        EXPECT_NE(rig.fake.Windows().FindQueryWin("bob", false, false), nullptr);
        EXPECT_TRUE(scripts.TextsOf(SE_CLOSE).empty());
    }
    {
        SCOPED_TRACE("a request without a view closes and frees it");
        // Built by hand because Rig always sets a view.
        FakeConnection fake;
        QPointer<QuerySession> session = &fake.Make<QuerySession>(fake, "bob");
        fake.Windows().AddQueryWin(session);
        session->RequestClose();
        // Still listed right after the request, so a caller further up the stack can go on using
        // the session until the loop runs.
        EXPECT_NE(fake.Windows().FindQueryWin("bob", false, false), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return session.isNull(); }));
        EXPECT_EQ(fake.Windows().FindQueryWin("bob", false, false), nullptr);
        // Counted since the clearing above: the session of the second block, asked but not closed,
        // has added none, not even when it was destroyed.
        EXPECT_EQ(scripts.TextsOf(SE_CLOSE).size(), 1u);
    }
}

}  // namespace
