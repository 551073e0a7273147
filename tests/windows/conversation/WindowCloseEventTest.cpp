// SE_CLOSE is raised for a window that is closed, of every kind, and never
// for the windows destroyed with their server window (as at exit).
#include "session/seams/ScriptEvents.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/ServerWin.h"

namespace {

using WindowCloseEvent = ConversationFixture;

class CloseCounter : public ScriptEventHost {
public:
    CloseCounter() { InstallScriptEventHost(this); }
    ~CloseCounter() override { InstallScriptEventHost(nullptr); }
    int Fire(ScriptEventId id, const ScriptEventArgs&) override
    {
        closes += id == SE_CLOSE ? 1 : 0;
        return 1;
    }

    int closes = 0;
};

TEST_F(WindowCloseEvent, RaisedForClosedWindowsAndNotAtDestruction)
{
    CloseCounter scripts;
    TChanWin* channel = Join("#a", "me");
    TQueryWin* query = OpenQueryWindow(*server, "bob");
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(query, nullptr);
    scripts.closes = 0;
    channel->parentWidget()->close();
    query->parentWidget()->close();
    EXPECT_EQ(scripts.closes, 2);

    ASSERT_NE(Join("#b", "me"), nullptr);
    ASSERT_NE(OpenQueryWindow(*server, "carol"), nullptr);
    scripts.closes = 0;
    delete server->parentWidget();
    server = nullptr;
    EXPECT_EQ(scripts.closes, 0);
}

}  // namespace
