/*
 * Runs host lookups through the real resolver: a question put to the frame leaves a row in the
 * server window before the call returns, and a second row once the answer has come through the
 * event loop. The second test deletes the window between the two, so that a late answer finds no
 * view to write to.
 */
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"
#include "tests/windows/FrameTestSupport.h"

#include <gtest/gtest.h>

namespace {

bool HasRow(const TIRCList& view, const std::string& text)
{
    for (int i = 0; i < view.RowCount(); ++i)
        if (view.GetRow(i)->Text() == text)
            return true;
    return false;
}

// A frame with the real resolver and a server window whose connection
// fails at once (nothing listens on its port).
class DnsLookup : public testing::Test {
protected:
    DnsLookup() : frame(RealResolver())
    {
        frame.show();
        server = frame.OpenServerWindow(ServerSettings("127.0.0.1", FreeLoopbackPort()));
    }

    static MainWinSetup RealResolver()
    {
        MainWinSetup setup = QuietSetup(nullptr);
        setup.hostQueries = nullptr;
        return setup;
    }

    TMainWin frame;
    TServerWin* server;
};

TEST_F(DnsLookup, AnswersInTheCurrentWindow)
{
    const struct {
        const char* query;
        const char* answer;
    } cases[] = {
        {"localhost", "Resolved localhost to 127.0.0.1"},
        {"nonexistent.invalid", "Cannot resolve nonexistent.invalid"},
    };
    for (const auto& c : cases) {
        frame.LookupHost(c.query, *server);
        EXPECT_TRUE(HasRow(*server->View(), std::string("Looking up ") + c.query));
        EXPECT_TRUE(WaitUntil([&] { return HasRow(*server->View(), c.answer); }, 20000)) << c.query;
    }
}

TEST_F(DnsLookup, WindowClosedBeforeTheAnswerGetsNothing)
{
    frame.LookupHost("localhost", *server);
    // The server window goes with its MDI subwindow, so `server` dangles from here on and the test
    // asks the frame instead.
    delete server->parentWidget();
    EXPECT_EQ(frame.FindServerWin("127.0.0.1"), nullptr);
    RunEventLoopFor(500);
}

}  // namespace
