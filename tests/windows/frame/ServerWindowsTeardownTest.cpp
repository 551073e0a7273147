// Destroying the server windows, as at exit, ends every window under them,
// each log with its closing line, whether the window is shown, maximised or
// still waiting; the frame's area takes new children afterwards.
#include "tests/windows/ConversationTestSupport.h"

#include "windows/conversation/ServerWin.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <fstream>

namespace {

// The file's last line, without its CR.
std::string LastLine(const std::string& path)
{
    // A file that is empty or cannot be opened gives an empty string, which fails the prefix check
    // in the test instead of passing unnoticed.
    std::ifstream in(path, std::ios::binary);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    if (!last.empty() && last.back() == '\r')
        last.pop_back();
    return last;
}

class ServerWindowsTeardown : public ConversationFixture {
protected:
    // Logging is switched on before the test opens its channels and query, so their logs are open
    // from the start.
    ServerWindowsTeardown()
    {
        Preferences.SetLogChannels(true);
        Preferences.SetLogQueries(true);
    }
};

TEST_F(ServerWindowsTeardown, EveryLogEndsWithItsClosingLineAndTheAreaStaysUsable)
{
    TChanWin* shown = Join("#a", "me bob");
    TChanWin* maximised = Join("#b", "me bob");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(maximised, nullptr);
    // Maximised before dave writes, so his query has to wait behind a maximised child.
    maximised->parentWidget()->showMaximized();
    Feed(":dave!d@h.example PRIVMSG me :hi there");
    TQueryWin* waiting = Query("dave");
    ASSERT_NE(waiting, nullptr);
    TServerWin* second = frame.OpenServerWindow(ServerSettings("irc2.example"));

    // The Logger references are good only while the windows live. The file names are therefore
    // copied out first, and after the teardown only the window labels are read from this table.
    const struct {
        const char* window;
        Logger& log;
    } logs[] = {{"shown channel", shown->Log()}, {"maximised channel", maximised->Log()}, {"waiting query", waiting->Log()}};
    std::vector<std::string> files;
    for (const auto& entry : logs) {
        ASSERT_TRUE(entry.log.IsOpen()) << entry.window;
        files.push_back(entry.log.GetFileName());
    }
    // A QPointer turns null when its object is destroyed, so these show that both server windows
    // are really gone.
    const QPointer<TServerWin> watched[] = {server, second};

    frame.DestroyServerWindows();
    // The fixture must not go on naming a destroyed window; the new one takes its place at the end
    // of the test.
    server = nullptr;

    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(LastLine(files[i]).rfind("Session closed at ", 0), 0u) << logs[i].window;
    for (const QPointer<TServerWin>& window : watched)
        EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(frame.ChildOrder().empty());

    auto* area = frame.findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    TServerWin* next = frame.OpenServerWindow(ServerSettings("irc3.example"));
    auto* sub = qobject_cast<QMdiSubWindow*>(next->parentWidget());
    ASSERT_NE(sub, nullptr);
    // The new window has to land in the frame's existing area, visible and active, not merely be
    // created.
    EXPECT_EQ(sub->mdiArea(), area);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(frame.ActiveChild(), next);
    server = next;
}

}  // namespace
