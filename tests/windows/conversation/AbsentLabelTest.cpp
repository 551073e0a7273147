/*
 * Prints lines into the server, channel and query windows and checks that a missing label never
 * turns into an empty nick column. The first test goes through the sink's PrintToCurrent and
 * compares the newest view row with the last line of that window's log. The second feeds raw
 * server lines and looks at the row they add. Both depend on the current window being set before
 * the line is printed, since that decides where it lands.
 */
#include "tests/windows/ConversationTestSupport.h"

#include "session/SessionSink.h"

#include <fstream>
#include <sstream>

namespace {

// A line printed into the connection's current window, with or without a
// label, as the view shows it and as the window's log writes it.
class AbsentLabel : public ConversationFixture {
protected:
    // Returns the last line that is not empty, without the carriage return that getline leaves on
    // a CRLF file. A file that cannot be opened gives an empty string, which matches none of the
    // expected lines.
    std::string LastLogLine(const std::string& path)
    {
        std::ifstream file(path);
        std::string line;
        std::string last;
        while (std::getline(file, line))
            if (!line.empty())
                last = line;
        if (!last.empty() && last.back() == '\r')
            last.pop_back();
        return last;
    }
};

TEST_F(AbsentLabel, EveryPrintPathKeepsAnAbsentLabelAbsent)
{
    // With timestamps off, a logged line is just the label, a blank and the text, so it can be
    // compared whole.
    Preferences.SetLogTimestamp(false);
    TChanWin* chan = Join("#a", "me bob");
    // The private message comes first because it is what opens the query window looked up on the
    // next line.
    Feed(":bob!u@bob.host PRIVMSG me :hi");
    TQueryWin* query = Query("bob");
    ASSERT_TRUE(chan && query);

    struct Window {
        const char* name;
        TFrameChild* form;
        TIRCList* view;
        Logger* log;
    };
    const Window windows[] = {
        {"server", server, server->View(), &server->Log()},
        {"channel", chan, chan->View(), &chan->Log()},
        {"query", query, query->View(), &query->Log()},
    };
    // Each window logs to its own file, so a line printed into the wrong window is missing from
    // the file that is read back.
    for (const Window& w : windows)
        w.log->OpenPath(home.Path() + "/" + w.name + ".log");

    struct Case {
        const char* window;
        std::string label;
        TIRCEvent kind;
        std::string shownNick;
        std::string logged;
    };
    // The label given, the nick shown and the start of the logged line are compared per window.
    // For example, a DNS label printed as EvLocal stays DNS in the channel but becomes LOCAL in
    // the server window.
    const Case cases[] = {
        // The server window never shows a label.
        {"server", "", EvError, "\xC2\xAB" "ERROR\xC2\xBB", "\xC2\xAB" "ERROR\xC2\xBB text"},
        {"server", "\xC2\xAB" "DNS\xC2\xBB", EvLocal, "\xC2\xAB" "LOCAL\xC2\xBB", "\xC2\xAB" "LOCAL\xC2\xBB text"},
        {"channel", "", EvError, "\xC2\xAB" "ERROR\xC2\xBB", "\xC2\xAB" "ERROR\xC2\xBB text"},
        {"channel", "", EvCTCP, "\xC2\xAB" "CTCP\xC2\xBB", "\xC2\xAB" "CTCP\xC2\xBB text"},
        {"channel", "\xC2\xAB" "DNS\xC2\xBB", EvLocal, "\xC2\xAB" "DNS\xC2\xBB", "\xC2\xAB" "DNS\xC2\xBB text"},
        // Kinds without a label of their own show a star.
        {"query", "", EvNormal, "*", "* text"},
        {"query", "", EvInfo, "*", "* text"},
        {"query", "\xC2\xAB" "WHO\xC2\xBB", EvWhois, "\xC2\xAB" "WHO\xC2\xBB", "\xC2\xAB" "WHO\xC2\xBB text"},
    };
    for (const Case& c : cases) {
        // The result is dereferenced without a test for the end, so a case must name one of the
        // windows listed above.
        const Window& w = *std::find_if(std::begin(windows), std::end(windows),
                                        [&](const Window& each) { return std::string(each.name) == c.window; });
        server->SetCurrentWindow(w.form);
        Connection().Sink().PrintToCurrent(c.label, "text", c.kind);
        const IRCListRow* row = w.view->GetRow(w.view->RowCount() - 1);
        EXPECT_EQ(row->Nick(), c.shownNick) << c.window << " label '" << c.label << "'";
        EXPECT_EQ(row->Text(), "text");
        // The log is still open here, so this also requires the line to have reached the file by
        // the time the print call returns.
        EXPECT_EQ(LastLogLine(w.log->GetFileName()), c.logged) << c.window << " label '" << c.label << "'";
    }
}

// The lines of the fault as received: each in the channel window, none
// with an empty nick column.
TEST_F(AbsentLabel, ReceivedLinesWithoutALabelInAChannel)
{
    TChanWin* chan = Join("#a", "me bob");
    ASSERT_TRUE(chan);
    server->SetCurrentWindow(chan);
    const std::string lines[] = {
        ":bob!u@bob.host PRIVMSG me :\x01VERSION\x01",
        ":srv 421 me FOO :Unknown command",
        ":srv 002 me :Your host is srv",
        ":srv 401 me nobody :No such nick/channel",
    };
    for (const std::string& line : lines) {
        // The count taken beforehand proves that the line added a row. Without it, a line that
        // printed nothing would pass on the row left by the line before.
        const int before = chan->View()->RowCount();
        Feed(line);
        ASSERT_GT(chan->View()->RowCount(), before) << line;
        const std::string nick = chan->View()->GetRow(chan->View()->RowCount() - 1)->Nick();
        EXPECT_NE(nick, "<>") << line;
        EXPECT_NE(nick, "><") << line;
        EXPECT_NE(nick, "") << line;
    }
}

}  // namespace
