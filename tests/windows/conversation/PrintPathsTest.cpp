#include "tests/support/BoundedWait.h"

#include "session/SendQueue.h"
#include "tests/windows/FrameTestSupport.h"
#include "windows/MySpeedButton.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Two connections, A with a channel and a query window, and B.
class PrintPaths : public testing::Test {
protected:
    PrintPaths() : frame(QuietSetup(&queries))
    {
        frame.resize(900, 600);
        frame.show();
        frame.activateWindow();
        // The tests depend on which child window is active, so the frame itself has to be active
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        serverA = frame.OpenServerWindow(ServerSettings("a.example"));
        serverB = frame.OpenServerWindow(ServerSettings("b.example"));
        channelA = Conversation(serverA, WindowBarKind::Channel, "#chan");
        queryA = Conversation(serverA, WindowBarKind::Query, "Query");
        channelB = Conversation(serverB, WindowBarKind::Channel, "#other");
    }

    RecordingConversation* Conversation(TServerWin* server, WindowBarKind kind, const std::string& label)
    {
        auto* window = new RecordingConversation(server, kind, label);
        // Registers the window with its connection, so that the frame and the server window can
        // find it.
        server->AdoptConversation(window);
        return window;
    }

    void Clear()
    {
        // A pointer may be null here, after a test has closed that window.
        for (RecordingConversation* window : {channelA, queryA, channelB})
            if (window)
                window->lines.clear();
        // Server windows keep their rows, so the present counts are stored and Received starts
        // reading from there.
        rowsA = serverA->View()->RowCount();
        rowsB = serverB->View()->RowCount();
    }

    // What reached each window since Clear, as "where: nick|text".
    std::vector<std::string> Received() const
    {
        std::vector<std::string> seen;
        const auto rows = [&](const char* name, TServerWin* server, int from) {
            for (int i = from; i < server->View()->RowCount(); ++i)
                seen.push_back(std::string(name) + ": " + server->View()->GetRow(i)->Nick() + "|" +
                               server->View()->GetRow(i)->Text());
        };
        // The order is fixed, server windows first, so the expected lists can be compared
        // directly.
        rows("serverA", serverA, rowsA);
        rows("serverB", serverB, rowsB);
        const auto lines = [&](const char* name, const RecordingConversation* window) {
            if (!window)
                return;
            // A missing nick shows as "(none)", which keeps it apart from an empty one. The flags
            // are added only when set.
            for (const PrintedLine& line : window->lines)
                seen.push_back(std::string(name) + ": " + line.nick.value_or("(none)") + "|" + line.text +
                               (line.noFilter ? " nofilter" : "") + (line.noSound ? " nosound" : ""));
        };
        lines("channelA", channelA);
        lines("queryA", queryA);
        lines("channelB", channelB);
        return seen;
    }

    // Declared before the frame, which is built with a pointer to it: it is constructed first and
    // destroyed last.
    SilentQueries queries;
    TMainWin frame;
    TServerWin* serverA;
    TServerWin* serverB;
    RecordingConversation* channelA;
    RecordingConversation* queryA;
    RecordingConversation* channelB;
    int rowsA = 0;
    int rowsB = 0;
};

TEST_F(PrintPaths, ShowInActiveWindowLabelsTheSource)
{
    struct Case {
        TFrameChild* active;
        TFrameChild* source;
        std::optional<std::string> nick;
        std::vector<std::string> expected;
    };
    // Nothing is printed when the source is itself the active window, as its text is already
    // visible there. In server windows the label carries the nick, with * for a missing one;
    // channel and query windows get the nick separately.
    const std::vector<Case> table{
        {channelA, channelA, "bob", {}},
        // A server window of another connection: nick in angle brackets, host and channel.
        {serverB, channelA, "bob", {"serverB: *|<bob> [a.example:#chan] hi"}},
        {serverB, queryA, std::nullopt, {"serverB: *|<*> [a.example:Query] hi"}},
        {serverB, serverA, "bob", {"serverB: *|<bob> [a.example] hi"}},
        // The same connection: only the channel name, or nothing for its server window.
        {serverA, channelA, "bob", {"serverA: *|<bob> [#chan] hi"}},
        {channelA, serverA, "bob", {"channelA: bob|[] hi nofilter"}},
        {queryA, channelA, "bob", {"queryA: bob|[#chan] hi nofilter"}},
        {channelB, channelA, "bob", {"channelB: bob|[a.example:#chan] hi nofilter"}},
    };
    for (const Case& c : table) {
        Activate(c.active);
        Clear();
        // The view points into the table's own string, which outlives the call.
        const std::optional<std::string_view> nick = c.nick ? std::optional<std::string_view>(*c.nick) : std::nullopt;
        frame.ShowInActiveWindow(nick, "hi", EvNormal, *c.source);
        EXPECT_EQ(Received(), c.expected) << c.active->windowTitle().toStdString();
    }
}

TEST_F(PrintPaths, PrintInActiveWindowByKind)
{
    struct Case {
        TFrameChild* active;
        std::vector<std::string> expected;
    };
    const std::vector<Case> table{
        // A server window drops the nick and runs the filters; the others keep it and skip them.
        {serverA, {"serverA: «SCRIPT»|out"}},
        {channelA, {"channelA: scr|out nofilter nosound"}},
        {queryA, {"queryA: scr|out nofilter nosound"}},
    };
    for (const Case& c : table) {
        Activate(c.active);
        Clear();
        frame.PrintInActiveWindow("scr", "out", EvScript);
        EXPECT_EQ(Received(), c.expected);
    }
}

TEST_F(PrintPaths, PrintToCurrentFollowsTheCurrentWindow)
{
    struct Case {
        std::function<void()> arrange;
        std::vector<std::string> expected;
    };
    // The server window replaces the given nick with one chosen by the event kind, while the
    // channel and the query keep "«DNS»". Only the query is told to stay silent. With no current
    // window set, the server window takes the line.
    const std::vector<Case> table{
        {[&] { serverA->SetCurrentWindow(serverA); }, {"serverA: «LOCAL»|text"}},
        {[&] { serverA->SetCurrentWindow(nullptr); }, {"serverA: «LOCAL»|text"}},
        {[&] { serverA->SetCurrentWindow(channelA); }, {"channelA: «DNS»|text"}},
        {[&] { serverA->SetCurrentWindow(queryA); }, {"queryA: «DNS»|text nosound"}},
        // Activating a window makes it current.
        {[&] { Activate(serverB); Activate(serverA); }, {"serverA: «LOCAL»|text"}},
    };
    for (const Case& c : table) {
        // Arranging comes before Clear, so rows that activation might add are not counted.
        c.arrange();
        Clear();
        serverA->PrintToCurrent("«DNS»", "text", EvLocal);
        EXPECT_EQ(Received(), c.expected);
    }
}

TEST_F(PrintPaths, ClosedCurrentWindowCountsAsNone)
{
    serverA->SetCurrentWindow(channelA);
    // Deletes the enclosing parent and the channel window with it, without telling the server
    // window first. The next print must then fall back to the server window and not use the old
    // pointer.
    delete channelA->parentWidget();
    // Makes Clear and Received skip the deleted window.
    channelA = nullptr;
    Clear();
    serverA->PrintToCurrent("«DNS»", "after", EvLocal);
    EXPECT_EQ(Received(), std::vector<std::string>{"serverA: «LOCAL»|after"});
}

TEST_F(PrintPaths, ServerButtonColourOfAnInactiveWindow)
{
    // Puts the other connection in front, as the colours mark lines arriving in a window that is
    // not active.
    Activate(serverB);
    MySpeedButton* button = serverA->WindowButton();
    ASSERT_NE(button, nullptr);
    const struct {
        TIRCEvent kind;
        // The colour follows the latest line: green for a highlight goes back to red with the next
        // normal one.
        std::uint32_t colour;
    } steps[] = {{EvNormal, kCaptionRed}, {EvHighlight, kCaptionGreen}, {EvNormal, kCaptionRed}};
    for (const auto& step : steps) {
        serverA->AddMessage(std::nullopt, "line", step.kind, true);
        EXPECT_EQ(button->CaptionColor(), step.colour);
    }
    // Activation resets the caption to black, and lines arriving while the window is active leave
    // it so.
    Activate(serverA);
    EXPECT_EQ(button->CaptionColor(), kCaptionBlack);
    EXPECT_TRUE(button->isChecked());
    serverA->AddMessage(std::nullopt, "seen", EvNormal, true);
    EXPECT_EQ(button->CaptionColor(), kCaptionBlack);
}

TEST_F(PrintPaths, TypedTextIsNotSent)
{
    Activate(serverA);
    Clear();
    serverA->InputText("hello there");
    EXPECT_EQ(Received(), std::vector<std::string>{"serverA: «ERROR»|You cannot talk in this window!"});
    // The text ends as an error row in the window, and nothing is queued for the server.
    EXPECT_TRUE(serverA->Connection().Queue().Lines().empty());
}

}  // namespace
