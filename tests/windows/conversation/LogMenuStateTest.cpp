#include "tests/windows/ConversationTestSupport.h"

#include "platform/AtomicFile.h"
#include "settings/Logger.h"
#include "windows/conversation/ServerWin.h"

#include <fstream>

namespace {

class LogMenuState : public ConversationFixture {
protected:
    LogMenuState()
    {
        SetLogErrorReporter([this](const std::string& text) { told.push_back(text); });
    }
    ~LogMenuState() override
    {
        SimulateDiskSpace(std::nullopt);
        SetLogErrorReporter({});
    }

    // A window's log, its Log item and a line that reaches that log.
    struct Window {
        const char* name;
        std::function<Logger&()> log;
        std::function<QAction*()> item;
        std::function<TIRCList*()> view;
        std::string arriving;
    };

    std::vector<Window> Windows()
    {
        Join("#t", "me bob");
        Feed(":bob!b@h PRIVMSG me :hello");
        return {
            {"channel", [this]() -> Logger& { return Chan("#t")->Log(); },
             [this] { return MenuItem(Chan("#t")->ChanPopup(), "&Log"); }, [this] { return Chan("#t")->View(); },
             ":bob!b@h PRIVMSG #t :hi"},
            {"query", [this]() -> Logger& { return Query("bob")->Log(); }, [this] { return Query("bob")->LogButton(); },
             [this] { return Query("bob")->View(); }, ":bob!b@h PRIVMSG me :hi"},
            {"server", [this]() -> Logger& { return server->Log(); }, [this] { return server->LogAction(); },
             [this] { return server->View(); }, ":srv NOTICE me :hi"},
        };
    }

    std::vector<std::string> told;
};

// A log that cannot write stays on and tries again, so its item stays
// ticked; a click closes it. One that cannot be opened is not ticked, and
// the window adds no "Log closed" to the Error line.
TEST_F(LogMenuState, TheItemFollowsTheLog)
{
    for (const Window& w : Windows()) {
        SCOPED_TRACE(w.name);
        told.clear();
        if (!w.log().IsOpen())
            w.item()->trigger();
        ASSERT_TRUE(w.log().IsOpen());
        EXPECT_TRUE(w.item()->isChecked());

        SimulateDiskSpace(0);
        Feed(w.arriving);
        Feed(w.arriving);
        EXPECT_TRUE(w.log().IsOpen());
        EXPECT_TRUE(w.item()->isChecked());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].starts_with("Cannot write the log ")) << told[0];

        w.item()->trigger();
        EXPECT_FALSE(w.log().IsOpen());
        EXPECT_FALSE(w.item()->isChecked());
        EXPECT_EQ(LastRow(*w.view()).second, "Log closed");
        SimulateDiskSpace(std::nullopt);

        // The logs folder is a file: the open fails.
        const std::string logs = Preferences.GetLogsDir();
        const std::string blocker = home.Path() + "/not-a-folder";
        std::ofstream(blocker) << "x";
        Preferences.SetLogsDir(blocker);
        told.clear();
        const int rows = w.view()->RowCount();
        w.item()->trigger();
        EXPECT_EQ(w.view()->RowCount(), rows);
        EXPECT_FALSE(w.log().IsOpen());
        EXPECT_FALSE(w.item()->isChecked());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].starts_with("Cannot open the log " + blocker + "/")) << told[0];

        Preferences.SetLogsDir(logs);
        w.item()->trigger();
        EXPECT_TRUE(w.log().IsOpen());
        EXPECT_TRUE(w.item()->isChecked());
    }
}

}  // namespace
