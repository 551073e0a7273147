// What a channel window shows, what its log writes and what the catcher
// takes of another user's QUIT, whatever formatting codes the QUIT or the
// channel name hold, and of a message a filter recolours.
#include "tests/windows/ConversationTestSupport.h"

#include "irc/FormattingCodes.h"
#include "lists/FilterMgr.h"
#include "lists/URLCatcher.h"
#include "windows/view/IRCList.h"

#include <fstream>

namespace {

// Compares what a channel window shows with what its log file holds and what the URL catcher took.
// Timestamps are off so that a logged line can be compared whole with an expected string.
class ChanWinPrint : public ConversationFixture {
protected:
    ChanWinPrint() { Preferences.SetLogTimestamp(false); }

    // Every call opens a new numbered file under the temporary home, so the last line of one
    // window's log can't come from another window. Gives null when Join gave no window, and then
    // no log is opened.
    TChanWin* JoinLogged(const std::string& channel)
    {
        TChanWin* chan = Join(channel, "me bob");
        if (chan)
            chan->Log().OpenPath(home.Path() + "/log" + std::to_string(++logs_) + ".txt");
        return chan;
    }

    // Reads the file through a stream of its own, so it sees only what the logger has already
    // written out. getline splits at the line feed, so a carriage return left at the end is cut
    // off and a line holding nothing else counts as empty. An unreadable file gives an empty
    // string.
    static std::string LastLogLine(const Logger& log)
    {
        std::ifstream file(log.GetFileName());
        std::string line;
        std::string last;
        while (std::getline(file, line))
            if (!line.empty() && line != "\r")
                last = line;
        if (!last.empty() && last.back() == '\r')
            last.pop_back();
        return last;
    }

    // The addresses caught since the last call.
    std::vector<std::string> Caught()
    {
        std::vector<std::string> caught;
        TURLCatcher& catcher = frame.URLCatcher();
        // The loop moves seen_ itself, so a second call with nothing new gives an empty vector.
        for (; seen_ < catcher.Count(); ++seen_)
            caught.push_back(catcher.Get(seen_)->URL);
        return caught;
    }

private:
    int logs_ = 0;
    std::size_t seen_ = 0;
};

TEST_F(ChanWinPrint, EachWindowShowsLogsAndCatchesTheLineAsItReads)
{
    // The bytes C2 AB and C2 BB are the UTF-8 quotes « and ». The log puts this label before the
    // line, the view does not.
    const std::string label = "\xC2\xAB" "QUIT\xC2\xBB ";
    struct Case {
        const char* what;
        // Takes colours out of the view but leaves bold: in #d the \x03 and its 4 are gone while
        // both \x02 stay.
        bool stripColours;
        bool logStrips;
        std::string channel;
        std::string quit;
        std::string shown;
        std::string logged;
        std::vector<std::string> caught;
    };
    // A hex escape swallows the hex digits after it, so "\x02" "bye" is split; joined, \x02b would
    // be read as a plus sign. In the #e case the log's stripping takes \x04 and the six characters
    // after it, here a space, the parenthesis and "reas", which leaves "#eon)".
    const Case cases[] = {
        {"links in the host and the reason", false, true, "#a", ":bob!u@bob.example QUIT :see www.example.org",
         "bob (u@bob.example) has quit #a (see www.example.org)",
         label + "bob (u@bob.example) has quit #a (see www.example.org)",
         {"mailto:u@bob.example", "http://www.example.org"}},
        {"codes in the reason, logged stripped", false, true, "#b", ":bob!u@h QUIT :\x02" "bye\x02 \x03" "4red",
         "bob (u@h) has quit #b (\x02" "bye\x02 \x03" "4red)", label + "bob (u@h) has quit #b (bye red)", {}},
        {"a log that keeps codes", false, false, "#c", ":bob!u@h QUIT :\x02" "bye\x02 \x03" "4red",
         "bob (u@h) has quit #c (\x02" "bye\x02 \x03" "4red)", label + "bob (u@h) has quit #c (\x02" "bye\x02 \x03" "4red)",
         {}},
        {"colours stripped from the view", true, true, "#d", ":bob!u@h QUIT :\x02" "bye\x02 \x03" "4red",
         "bob (u@h) has quit #d (\x02" "bye\x02 red)", label + "bob (u@h) has quit #d (bye red)", {}},
        {"a colour code in the channel name reaches into the reason", false, true, "#e\x04", ":bob!u@h QUIT :reason",
         "bob (u@h) has quit #e\x04 (reason)", label + "bob (u@h) has quit #eon)", {}},
        {"a mail address in the reason", false, true, "#f", ":bob!u@h QUIT :write to bob@bob.org",
         "bob (u@h) has quit #f (write to bob@bob.org)", label + "bob (u@h) has quit #f (write to bob@bob.org)",
         {"mailto:bob@bob.org"}},
    };
    for (const Case& c : cases) {
        Preferences.SetStripColors(c.stripColours);
        Preferences.SetLogStripCodes(c.logStrips);
        TChanWin* chan = JoinLogged(c.channel);
        ASSERT_NE(chan, nullptr) << c.what;
        // Drops what was caught up to the join, so the check below sees only the addresses of the
        // QUIT.
        Caught();
        Feed(c.quit);
        EXPECT_EQ(LastRow(*chan->View()).second, c.shown) << c.what;
        EXPECT_EQ(LastLogLine(chan->Log()), c.logged) << c.what;
        EXPECT_EQ(Caught(), c.caught) << c.what;
    }
}

TEST_F(ChanWinPrint, EveryChannelOfTheUserGetsItsOwnLine)
{
    TChanWin* first = JoinLogged("#one");
    TChanWin* second = JoinLogged("#two");
    TChanWin* without = Join("#none", "me carol");
    ASSERT_TRUE(first && second && without);
    // Compared whole after the QUIT, to show that a channel without bob got no new last row.
    const std::pair<std::string, std::string> before = LastRow(*without->View());
    Feed(":bob!u@h QUIT :\x02" "gone\x02");
    for (TChanWin* chan : {first, second}) {
        // Ends at the opening parenthesis because view and log differ only after it: the view
        // keeps the bold codes around the reason.
        const std::string line = "bob (u@h) has quit " + chan->Channel() + " (";
        EXPECT_EQ(LastRow(*chan->View()).second, line + "\x02" "gone\x02)");
        EXPECT_EQ(LastLogLine(chan->Log()), "\xC2\xAB" "QUIT\xC2\xBB " + line + "gone)");
        EXPECT_EQ(chan->Model().FindUser("bob"), nullptr);
    }
    EXPECT_EQ(LastRow(*without->View()), before);
}

// A filter's colour reaches the view and the log, which strips the line
// as the view shows it.
TEST_F(ChanWinPrint, ALineAFilterRecoloursIsShownAndLoggedRecoloured)
{
    // The code is \x04 and six hex digits, the same red as ColorToSet below. The split keeps the
    // first f out of the escape.
    const std::string colour = "\x04" "ff0000";
    struct Case {
        const char* what;
        bool recolour;
        bool stripColours;
        bool logStrips;
        std::string shown;
        std::string logged;
    };
    // The last case shows that the log starts from the view's text: it keeps codes, yet has only
    // the bold, since the colour was already taken out for the view.
    const Case cases[] = {
        {"no filter", false, false, true, "\x02spam\x02 here", "<bob> spam here"},
        {"a new colour", true, false, true, colour + "\x02spam\x02 here", "<bob> spam here"},
        {"a new colour, logged with its codes", true, false, false, colour + "\x02spam\x02 here",
         "<bob> " + colour + "\x02spam\x02 here"},
        {"a new colour in a view without colours", true, true, false, "\x02spam\x02 here",
         "<bob> \x02spam\x02 here"},
    };
    for (const Case& c : cases) {
        Preferences.GetFilters().Clear();
        if (c.recolour) {
            auto filter = std::make_unique<TFilter>();
            filter->Filter = "spam";
            filter->Actions.Set(FilterChangeColor);
            filter->ColorToSet = 0xFF0000;
            Preferences.GetFilters().Add(std::move(filter));
        }
        Preferences.SetStripColors(c.stripColours);
        Preferences.SetLogStripCodes(c.logStrips);
        // The distance from the start of the array numbers the channels #c0 to #c3. This needs c
        // to be a reference into cases, not a copy.
        TChanWin* chan = JoinLogged("#c" + std::to_string(&c - cases));
        ASSERT_NE(chan, nullptr) << c.what;
        Feed(":bob!u@h PRIVMSG " + chan->Channel() + " :\x02spam\x02 here");
        EXPECT_EQ(LastRow(*chan->View()).second, c.shown) << c.what;
        EXPECT_EQ(LastLogLine(chan->Log()), c.logged) << c.what;
    }
    Preferences.GetFilters().Clear();
}

}  // namespace
