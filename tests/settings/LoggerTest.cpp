/*
 * Checks log file names, the text of log lines, and when those lines reach the file, including
 * while a LogBatch holds them back or the disk is full. The Logs fixture gives each test its own
 * folder and a logger whose clock is the variable now, so whole files can be compared with
 * expected text. FullDisk adds a retry timer fired by hand and relies on SimulateDiskSpace to make
 * writes fail. Error reporters and simulated disk space outlive a test unless they are reset, so
 * the tests or the fixture put them back.
 */
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "settings/LocaleDates.h"
#include "settings/LogBatch.h"
#include "settings/Logger.h"
#include "settings/Prefs.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/TempHome.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace {

const QDateTime kMoment(QDate(2009, 3, 5), QTime(14, 7, 9));
constexpr const char* kStart = "Session started at Thursday, 5 March 2009 14:07:09\r\n";
constexpr const char* kClose = "Session closed at Thursday, 5 March 2009 14:07:09\r\n";

class Logs : public testing::Test {
protected:
    // The expected texts hold English day and month names, so the machine's own locale must not
    // take part.
    Logs() { QLocale::setDefault(QLocale::c()); }
    ~Logs() override { QLocale::setDefault(QLocale::system()); }

    std::string Path(std::string_view name) const { return dir_.Path() + "/" + std::string(name); }
    static std::string Content(const std::string& path)
    {
        std::string text;
        // The result of the read is ignored; a file that can't be read shows up in the caller's
        // comparison.
        ReadWholeFile(path, text);
        return text;
    }

    TPrefs prefs;
    QDateTime now = kMoment;
    // Declared after prefs and now, which it uses, so it is destroyed before them.
    Logger logger{prefs, [this] { return now; }};

private:
    TempDir dir_;
};

}  // namespace

TEST_F(Logs, FileNamePattern)
{
    struct Case {
        const char* pattern;
        const char* server;
        const char* target;
        const char* expected;
    };
    // An unknown letter is dropped with its percent sign, and so is a lone percent at the end:
    // "100%%%" gives "100%". Characters unfit for a file name become underscores in the server and
    // target, as do the dots of a target that is only "." or "..", while "a..b" stays. The pattern
    // itself is not cleaned, so its "../" remains.
    const Case cases[] = {
        {"%s_%t.txt", "irc.example.org", "chan", "irc.example.org_chan.txt"},
        {"%y-%m-%d %%", "s", "t", "2009-03-05 %"},
        {"a%qb%", "s", "t", "ab"},
        {"%S%T.log", "s", "t", ".log"},
        {"100%%%", "s", "t", "100%"},
        {"%t", "s", "a\\b/c", "a_b_c"},
        {"%t", "s", ":*?\"<>|", "_______"},
        {"%t", "s", "..", "__"},
        {"%t", "s", ".", "_"},
        {"%t", "s", "a..b", "a..b"},
        {"%t", "s", "x\x01y\x1Fz", "x_y_z"},
        {"%t", "s", "caf\xC3\xA7", "caf\xC3\xA7"},
        {"%s", "../up", "t", ".._up"},
        {"%t", "s", "", ""},
        {"../%t", "s", "t", "../t"},
    };
    for (const Case& c : cases) {
        prefs.SetLogNameFormat(c.pattern);
        EXPECT_EQ(prefs.LogFileName(c.server, c.target, kMoment), c.expected) << c.pattern << " " << c.target;
    }
}

TEST_F(Logs, SessionsAppendToOneFile)
{
    const std::string file = Path("log.txt");
    for (int session = 0; session < 2; ++session) {
        logger.OpenPath(file);
        ASSERT_TRUE(logger.IsOpen());
        EXPECT_EQ(logger.GetFileName(), file);
        logger.Close();
        EXPECT_EQ(logger.GetFileName(), "");
        // A second Close() must add nothing, or the file would hold a further closing line.
        logger.Close();
    }
    const std::string session = std::string("\r\n") + kStart + kClose;
    EXPECT_EQ(Content(file), session + session);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // Only the owner may read or write a log.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Logs, OpenWhileOpenKeepsTheFirstFile)
{
    logger.OpenPath(Path("first.txt"));
    logger.OpenPath(Path("second.txt"));
    EXPECT_EQ(logger.GetFileName(), Path("first.txt"));
    EXPECT_FALSE(std::filesystem::exists(Path("second.txt")));
}

TEST_F(Logs, AFailedOpenStaysClosedAndIsTold)
{
    std::vector<std::string> told;
    SetLogErrorReporter([&told](const std::string& text) { told.push_back(text); });
    ASSERT_TRUE(EnsureFolder(Path("folder")));
    struct Case {
        const char* name;
        const char* reason;
    };
    // One path lacks its parent folder and the other is itself a folder, which gives two different
    // system errors.
    for (const Case c : {Case{"missing/log.txt", "No such file or directory"}, Case{"folder", "Is a directory"}}) {
        told.clear();
        logger.OpenPath(Path(c.name));
        EXPECT_FALSE(logger.IsOpen());
        // After a failed open the name is still reported, unlike after Close(), which empties it.
        EXPECT_EQ(logger.GetFileName(), Path(c.name));
        logger.WriteRaw("dropped");
        EXPECT_EQ(told, std::vector<std::string>{"Cannot open the log " + Path(c.name) + ": " + c.reason});
    }
    // The reporter refers to the local told, so it must go before the test returns.
    SetLogErrorReporter({});
}

TEST_F(Logs, MessageLines)
{
    struct Case {
        bool timestamp;
        bool strip;
        QTime time;
        std::optional<std::string_view> nick;
        TIRCEvent kind;
        const char* expected;
    };
    // A moment at exactly 0:00 is stamped with its date alone. CTCP lines put the nick between >
    // and <, and a line without a nick starts with a star. The literals are split after \x02
    // because the b of "bold" would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {false, true, QTime(14, 7, 9), "bob", EvMessage, "<bob> bold and red"},
        {false, false, QTime(14, 7, 9), "bob", EvMessage, "<bob> \x02" "bold\x02 and \x03" "4red"},
        {true, true, QTime(14, 7, 9), "bob", EvCTCP, "[5 Mar 2009 14:07:09] >bob< bold and red"},
        {true, true, QTime(0, 0), "bob", EvMessage, "[5 Mar 2009] <bob> bold and red"},
        {false, true, QTime(14, 7, 9), std::nullopt, EvNormal, "* bold and red"},
    };
    const std::string file = Path("lines.txt");
    const std::string text = "\x02" "bold\x02 and \x03" "4red";
    for (const Case& c : cases) {
        // The same line whether the log strips the text or is given it stripped.
        for (const bool givenStripped : {false, true}) {
            prefs.SetLogTimestamp(c.timestamp);
            prefs.SetLogStripCodes(c.strip);
            now = QDateTime(kMoment.date(), c.time);
            // Logs are appended to, so without this the first message found below would be that of
            // an earlier case.
            std::filesystem::remove(file);
            logger.OpenPath(file);
            if (givenStripped)
                logger.WriteLine(c.nick, text, "bold and red", c.kind);
            else
                logger.WriteLine(c.nick, text, c.kind);
            const std::string content = Content(file);
            // The file starts with an empty line and then the session line. Searching from offset
            // 2 skips the first line break, so start lands just after the session line, on the
            // message.
            const std::size_t start = content.find("\r\n", 2) + 2;
            EXPECT_EQ(content.substr(start, content.find("\r\n", start) - start), c.expected)
                << c.expected << (givenStripped ? ", given stripped" : "");
            logger.Close();
        }
    }
}

TEST_F(Logs, DecoratedNickIsWrittenAsGiven)
{
    prefs.SetLogTimestamp(false);
    logger.OpenPath(Path("view.txt"));
    logger.WriteDecoratedLine("\xC2\xAB" "JOIN\xC2\xBB", "bob joined");
    logger.Close();
    EXPECT_NE(Content(Path("view.txt")).find("\r\n\xC2\xAB" "JOIN\xC2\xBB bob joined\r\n"), std::string::npos);
}

TEST_F(Logs, OpenUsesTheLogsFolder)
{
    TempHome home;
    ASSERT_TRUE(EnsureFolder(DataFolder() / "Logs"));
    prefs.SetLogsDir("Logs");
    logger.Open("irc.example.org", "#a/b");
    // The slash in the target becomes an underscore while the # stays, so "#a/b" can't lead into a
    // subfolder.
    EXPECT_EQ(logger.GetFileName(), (DataFolder() / "Logs" / "irc.example.org_#a_b.txt").string());
    EXPECT_TRUE(logger.IsOpen());
}

// Lines written inside a batch reach the file as the batch ends, the same
// bytes as lines written one at a time.
TEST_F(Logs, ABatchWritesTheSameFileAsLineByLine)
{
    struct Case {
        const char* what;
        std::vector<QDateTime> moments;  // a line at each
    };
    const QDateTime midnight(QDate(2009, 3, 6), QTime(0, 0));
    // The moments sit where a stamp changes: 998 and 999 ms still belong to second 9, while 1000
    // ms starts second 10. At midnight the text differs even within one second, so a stamp reused
    // for the whole second would show.
    const Case cases[] = {
        {"one line", {kMoment}},
        {"many lines", std::vector<QDateTime>(200, kMoment)},
        {"lines at a second's boundary", {kMoment.addMSecs(998), kMoment.addMSecs(999), kMoment.addMSecs(1000)}},
        {"midnight to the millisecond, then a millisecond after", {midnight, midnight.addMSecs(1), midnight}},
    };
    prefs.SetLogTimestamp(true);
    for (const Case& c : cases) {
        // The lines in that many batches one after the other, or in none.
        const auto write = [&](const std::string& file, std::size_t batches) {
            Logger log(prefs, [this] { return now; });
            now = kMoment;
            log.OpenPath(file);
            const std::size_t lines = c.moments.size();
            // Rounded up, so no line is left over: 3 lines in 2 batches go as 2 and 1. With no
            // batches, one pass takes all the lines.
            const std::size_t perBatch = batches == 0 ? lines : (lines + batches - 1) / batches;
            for (std::size_t from = 0; from < lines; from += perBatch) {
                const std::string before = Content(file);
                // Lives for one pass of the loop, so the batch ends and its lines are written
                // before the next pass reads the file.
                std::optional<LogBatch> batch;
                if (batches > 0)
                    batch.emplace();
                for (std::size_t i = from; i < std::min(lines, from + perBatch); ++i) {
                    now = c.moments[i];
                    log.WriteLine("bob", "line " + std::to_string(i), EvMessage);
                }
                if (batches > 0) {
                    EXPECT_EQ(Content(file), before) << c.what << ": kept until the batch ends";
                }
            }
            // The closing line carries the clock's time, and kClose expects kMoment.
            now = kMoment;
            log.Close();
            return Content(file);
        };
        std::string expected = std::string("\r\n") + kStart;
        for (std::size_t i = 0; i < c.moments.size(); ++i)
            expected += "[" + DateTimeStampText(c.moments[i]) + "] <bob> line " + std::to_string(i) + "\r\n";
        expected += kClose;
        EXPECT_EQ(write(Path(std::string("single ") + c.what), 0), expected) << c.what;
        EXPECT_EQ(write(Path(std::string("batched ") + c.what), 1), expected) << c.what;
        EXPECT_EQ(write(Path(std::string("two batches ") + c.what), 2), expected) << c.what << " in two batches";
    }
}

TEST_F(Logs, WhatABatchKeptIsWrittenAtCloseAndByTheOutermostBatch)
{
    const std::string file = Path("log.txt");
    const std::string other = Path("other.txt");
    prefs.SetLogTimestamp(false);
    {
        LogBatch outer;
        logger.OpenPath(file);
        logger.WriteLine("bob", "hi", EvMessage);
        // Even the session's opening line is held back while a batch is alive.
        EXPECT_EQ(Content(file), "");
        logger.Close();
        EXPECT_EQ(Content(file), std::string("\r\n") + kStart + "<bob> hi\r\n" + kClose) << "complete after close";
        {
            Logger gone(prefs, [this] { return now; });
            gone.OpenPath(other);
            gone.WriteLine("bob", "one", EvMessage);
            {
                LogBatch inner;
                gone.WriteLine("bob", "two", EvMessage);
            }
            // The line "one", written before the inner batch began, waits as well.
            EXPECT_EQ(Content(other), "") << "an inner batch leaves the writing to the outer one";
        }
        EXPECT_EQ(Content(other), std::string("\r\n") + kStart + "<bob> one\r\n<bob> two\r\n" + kClose)
            << "a logger destroyed in a batch writes what it kept";
        logger.OpenPath(file);
        logger.WriteLine("bob", "again", EvMessage);
    }
    // The second session has no closing line because the logger is still open when the file is
    // read.
    EXPECT_EQ(Content(file), std::string("\r\n") + kStart + "<bob> hi\r\n" + kClose + "\r\n" + kStart + "<bob> again\r\n");
}

TEST_F(Logs, WithoutAClockLinesCarryTheStampOfTheirSecond)
{
    prefs.SetLogTimestamp(true);
    Logger system(prefs);
    const std::string file = Path("system.txt");
    system.OpenPath(file);
    std::vector<std::pair<std::string, std::string>> allowed;
    for (int i = 0; i < 3; ++i) {
        const std::string before = DateTimeStampText(QDateTime::currentDateTime());
        system.WriteLine("bob", "line", EvMessage);
        // The second may change during the write, so the stamps from just before and just after it
        // are both accepted.
        allowed.emplace_back(before, DateTimeStampText(QDateTime::currentDateTime()));
        // Sleeping for more than a second forces a new stamp for the second line; the third then
        // follows without a pause.
        if (i == 0)
            ::usleep(1'100'000);
    }
    system.Close();
    const std::string content = Content(file);
    std::size_t at = 0;
    for (const auto& [before, after] : allowed) {
        at = content.find("<bob> line", at);
        ASSERT_NE(at, std::string::npos);
        // Searches backwards from the nick to the nearest bracket, which is the one that opens
        // this line's stamp.
        const std::size_t open = content.rfind('[', at);
        const std::string stamp = content.substr(open + 1, content.find(']', open) - open - 1);
        EXPECT_TRUE(stamp == before || stamp == after) << stamp << " not " << before;
        // Steps past this match, so the next search finds the following line.
        ++at;
    }
}

namespace {

std::string At(const char* what, const QDateTime& moment)
{
    return std::string(what) + " at " + LongDateText(moment.date()) + ' ' + LongTimeText(moment.time());
}

}  // namespace

namespace {

// The retry timer of a logger, run by hand.
class HandTimer : public SingleShotTimer {
public:
    void Start(int ms, std::function<void()> onTimeout) override
    {
        pause = ms;
        action = std::move(onTimeout);
        active = true;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    void Fire()
    {
        ASSERT_TRUE(active);
        // Cleared before the action runs, because the action may start the timer again and that
        // must last.
        active = false;
        // Runs a copy, since a new Start() from inside the action replaces the member while it is
        // still being executed.
        const std::function<void()> run = action;
        run();
    }

    int pause = 0;
    bool active = false;
    std::function<void()> action;
};

class FullDisk : public Logs {
protected:
    // This body runs before held is destroyed, so a closing write finds disk space again and no
    // reporter that refers to a test's locals.
    ~FullDisk() override
    {
        SimulateDiskSpace(std::nullopt);
        SetLogErrorReporter({});
    }

    // The logger owns the timer; this pointer is only a view of it and is valid as long as held
    // lives.
    HandTimer* retry = new HandTimer;
    Logger held{prefs, [this] { return now; }, std::unique_ptr<SingleShotTimer>(retry)};
};

}  // namespace

// The disk fills while lines arrive: the whole lines stay, the failure is
// told once, the log stays open and holds what it cannot write, the newest
// lines up to its bound, and tries again a second later: once space is
// back it writes them in order, after a note of what fell out of the hold.
// What the reports print is logged too, as a window does.
TEST_F(FullDisk, TheLogHoldsWhatItCannotWriteUntilSpaceReturns)
{
    prefs.SetLogTimestamp(false);
    const std::string longText(2000, 'x');
    struct Case {
        const char* what;
        bool batched;
        int lines;
        const std::string* text;  // none: "<number>"
        std::size_t missed;       // lines that fell out of the hold
    };
    // With kHeldLines + 5 lines the first is written and the rest fail. Together with the logged
    // report that makes kHeldLines + 5 entries for the hold, so the oldest 5 fall out. A long line
    // takes 6 + 2000 + 2 bytes, and 522 of them make 1,048,176 bytes, just under 1,048,576.
    const Case cases[] = {
        {"space returns within the hold", false, 3, nullptr, 0},
        {"space returns within the hold, in batches", true, 3, nullptr, 0},
        // Held: every line but the first, and the report.
        {"more lines than the hold", false, static_cast<int>(Logger::kHeldLines) + 5, nullptr, 5},
        // 522 lines of 2,008 bytes fill the MiB.
        {"more bytes than the hold", true, 600, &longText, 600 - 522},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Path(std::string(c.what) + ".txt");
        std::vector<std::string> told;
        SetLogErrorReporter([&](const std::string& text) {
            told.push_back(text);
            // Writes to the very logger that is reporting, so the logger must stand being called
            // from within its own failure report.
            held.WriteRaw(text);
        });
        const auto line = [&](int i) { return "<bob> " + (c.text ? *c.text : std::to_string(i)) + "\r\n"; };
        now = kMoment;
        held.OpenPath(file);
        const std::string started = Content(file);

        // Leaves room for the first line and 3 bytes of the second, so a write that stopped
        // wherever space ran out would leave a fragment.
        SimulateDiskSpace(line(0).size() + 3);
        {
            std::optional<LogBatch> batch;
            for (int i = 0; i < c.lines; ++i) {
                if (c.batched && i % 10 == 0)
                    batch.emplace();
                held.WriteLine("bob", c.text ? *c.text : std::to_string(i), EvMessage);
            }
        }
        EXPECT_TRUE(held.IsOpen());
        const std::string failed = "Cannot write the log " + file + ": No space left on device";
        EXPECT_EQ(Content(file), started + line(0)) << "no line cut midway";
        EXPECT_EQ(told, std::vector<std::string>{failed});
        EXPECT_EQ(retry->pause, 1000);

        // A try while the disk is still full changes nothing and tells nothing.
        retry->Fire();
        EXPECT_EQ(Content(file), started + line(0));
        EXPECT_EQ(told.size(), 1u);

        SimulateDiskSpace(std::nullopt);
        now = kMoment.addSecs(2);
        retry->Fire();
        EXPECT_FALSE(retry->IsActive());
        const std::string again
            = "Writing the log " + file + " again"
              + (c.missed ? ": " + std::to_string(c.missed) + " lines missed" : std::string());
        EXPECT_EQ(told, (std::vector<std::string>{failed, again}));
        // The held lines: those that failed, the report after them, the rest.
        const int reportAfter = c.batched ? std::min(c.lines, 10) : 2;
        std::vector<std::string> kept;
        for (int i = 1; i < c.lines; ++i) {
            if (i == reportAfter)
                kept.push_back(failed + "\r\n");
            kept.push_back(line(i));
        }
        // With 3 batched lines the loop stops before it reaches the report's place, so the report
        // is added at the end.
        if (reportAfter == c.lines)
            kept.push_back(failed + "\r\n");
        // The oldest entries fall out first, and the report counts as one of them.
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(c.missed));
        std::string expected = started + line(0);
        if (c.missed)
            expected += At("Log resumed", now) + ": " + std::to_string(c.missed) + " lines missed\r\n";
        for (const std::string& each : kept)
            expected += each;
        // The message about resuming is logged after the held lines and not between them.
        expected += again + "\r\n";
        held.WriteLine("bob", "after", EvMessage);
        EXPECT_EQ(Content(file), expected + "<bob> after\r\n");
        // The next case opens another file with the same logger, and an open while one is open is
        // ignored.
        held.Close();
    }
}

TEST_F(FullDisk, ClosingWritesWhatWasHeldAtOnceAndTellsNothingMore)
{
    std::vector<std::string> told;
    SetLogErrorReporter([&told](const std::string& text) { told.push_back(text); });
    prefs.SetLogTimestamp(false);
    const std::string file = Path("log.txt");
    held.OpenPath(file);
    const std::string started = Content(file);
    SimulateDiskSpace(0);
    held.WriteLine("bob", "a", EvMessage);
    retry->Fire();
    held.WriteLine("bob", "b", EvMessage);
    EXPECT_TRUE(retry->IsActive()) << "a failed try tries again";
    SimulateDiskSpace(std::nullopt);
    // Space is back but lines are still held, so this one has to queue behind them or the order
    // would break.
    held.WriteLine("bob", "c", EvMessage);  // before the next try
    EXPECT_EQ(Content(file), started);
    held.Close();
    EXPECT_FALSE(retry->IsActive());
    // Nothing fell out of the hold, so there is no note of missed lines before the closing line.
    EXPECT_EQ(Content(file), started + "<bob> a\r\n<bob> b\r\n<bob> c\r\n" + At("Session closed", now) + "\r\n");
    EXPECT_EQ(told, std::vector<std::string>{"Cannot write the log " + file + ": No space left on device"});

    // Without its own timer a logger tries again on a QTimer of its own.
    Logger plain(prefs, [this] { return now; });
    plain.OpenPath(file);
    const std::string reopened = Content(file);
    SimulateDiskSpace(0);
    plain.WriteLine("bob", "d", EvMessage);
    SimulateDiskSpace(std::nullopt);
    // The file is polled until the retry, a real pause later, has written the line.
    EXPECT_TRUE(WaitUntil([&] { return Content(file) == reopened + "<bob> d\r\n"; }));
}
