/*
 * Tests TURLCatcher, which finds links in chat lines, keeps them in a bounded list without
 * duplicates, and saves that list to an INI file and loads it back. The fixture pins the time
 * zone, locale and clock so that dates compare exactly, and gives each test a temporary folder of
 * its own. Tests feed lines in through ScanLine or ScanStripped, read the list back with Count and
 * Get, and watch additions and drops through hooks. The last test installs a recording desktop to
 * see which launched links open at once and which are asked about first.
 */
#include "lists/URLCatcher.h"

#include "irc/FormattingCodes.h"
#include "platform/AtomicFile.h"
#include "settings/LinkGate.h"
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

const QDateTime kCaughtAt(QDate(2024, 3, 4), QTime(5, 6, 7));
const QDateTime kLoadedAt(QDate(2025, 1, 1), QTime(12, 0, 0));

// TZ and the locale pinned; a clock that gives what `now` holds.
class URLCatcherTest : public testing::Test {
protected:
    URLCatcherTest()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        // The older-file case with the date 1/2/24 needs this locale: the month comes first, so it
        // means 2 January 2024.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        prefs_.SetURLCatcherEnable(true);
    }
    ~URLCatcherTest() override { QLocale::setDefault(previous_); }

    TURLCatcher MakeCatcher()
    {
        // The lambda captures the fixture and reads now_ at each call, so a test can move the time
        // between two scans. The catcher must therefore not outlive the fixture. Changes made to
        // prefs_ after this point also count, which the test that switches catching off depends
        // on.
        return TURLCatcher(prefs_, [this] { return now_; });
    }

    std::vector<std::string> URLs(const TURLCatcher& catcher) const
    {
        std::vector<std::string> urls;
        for (std::size_t i = 0; i < catcher.Count(); ++i)
            urls.push_back(catcher.Get(i)->URL);
        return urls;
    }

    std::filesystem::path File() const { return std::filesystem::path(dir_.Path()) / "Urls.ini"; }

    std::string OnDisk() const
    {
        std::string content;
        ReadWholeFile(File(), content);
        return content;
    }

    TPrefs prefs_;
    QDateTime now_ = kCaughtAt;
    TempDir dir_;

private:
    // Default-constructed, so it takes the default locale as it stands. Members are initialised
    // before the constructor body runs, which is why this is still the old locale and not the
    // pinned one.
    QLocale previous_;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(URLCatcherTest, CatchesTheLinksOfALine)
{
    struct Case {
        const char* line;
        Strings urls;
    };
    const Case cases[] = {
        {"see www.example.org/page now", {"http://www.example.org/page"}},
        {"two: http://a.org/x and https://b.org/y", {"http://a.org/x", "https://b.org/y"}},
        {"(www.paren.org)", {"http://www.paren.org"}},
        {"nested ((www.nested.org)) here", {"http://www.nested.org"}},
        {"http://start.org/ first", {"http://start.org/"}},
        {"look:http://after-colon.org/a", {"http://after-colon.org/a"}},
        {"ends in a dot www.b.org/y.", {"http://www.b.org/y"}},
        {"is it http://q.org/what?", {"http://q.org/what"}},
        {"mail bob@example.com now", {"mailto:bob@example.com"}},
        {"mailto:x@y.org", {"mailto:x@y.org"}},
        {"ftp.example.org/pub", {"ftp://ftp.example.org/pub"}},
        {"telnet:host.example.org", {"telnet:host.example.org"}},
        {"\x02\x03" "4,12www.bold.org\x0f done", {"http://www.bold.org"}},
        {"\"http://quoted.org/a\"", {"http://quoted.org/a"}},
        {"bare www. only", {}},
        {"no link at all, just text.", {}},
    };
    for (const Case& c : cases) {
        // A new catcher for each case keeps links of earlier lines from counting as duplicates.
        TURLCatcher catcher = MakeCatcher();
        catcher.ScanLine("nick", c.line);
        EXPECT_EQ(URLs(catcher), c.urls) << c.line;
        // A caller that has already removed the formatting codes must get the same links as one
        // that hands over the raw line.
        TURLCatcher givenStripped = MakeCatcher();
        givenStripped.ScanStripped("nick", StripFormatting(c.line));
        EXPECT_EQ(URLs(givenStripped), c.urls) << c.line << ", given stripped";
        for (std::size_t i = 0; i < catcher.Count(); ++i) {
            // The description starts as the completed address, including a scheme that the line
            // itself did not have.
            EXPECT_EQ(catcher.Get(i)->Description, catcher.Get(i)->URL);
            EXPECT_EQ(catcher.Get(i)->User, "nick");
            EXPECT_EQ(catcher.Get(i)->Date, kCaughtAt);
        }
    }
}

TEST_F(URLCatcherTest, DuplicatesSwitchAndHook)
{
    TURLCatcher catcher = MakeCatcher();
    Strings told;
    catcher.SetAddHook([&](TURL& record) { told.push_back(record.URL); });

    catcher.ScanLine("-", "http://Dup.org/ here");
    catcher.ScanLine("other", "HTTP://dup.ORG again");
    EXPECT_EQ(URLs(catcher), Strings{"http://Dup.org/"});
    EXPECT_EQ(catcher.Get(0)->User, "-");

    // The switch governs scanning only. Add still takes a record by hand while it is off, and
    // still refuses a duplicate.
    prefs_.SetURLCatcherEnable(false);
    catcher.ScanLine("-", "www.off.org");
    EXPECT_EQ(catcher.Count(), 1u) << "catching is off";
    EXPECT_TRUE(catcher.Add(std::make_unique<TURL>("me", "http://by-hand.org", catcher.Now())));
    EXPECT_FALSE(catcher.Add(std::make_unique<TURL>("me", "http://BY-HAND.org/", catcher.Now())));
    // Of the five attempts so far two made a record, and the hook heard of just those two, one
    // scanned and one added by hand.
    EXPECT_EQ(told, (Strings{"http://Dup.org/", "http://by-hand.org"}));

    prefs_.SetURLCatcherEnable(true);
    // Removing a record must also free its key, or the next scan would be refused as a duplicate.
    // The link caught again goes to the end of the list, not to its old place.
    catcher.Remove(catcher.Get(0));
    catcher.ScanLine("-", "http://dup.org/");
    EXPECT_EQ(URLs(catcher), (Strings{"http://by-hand.org", "http://dup.org/"})) << "caught again after delete";

    // Clear has to forget the keys along with the records; a key left behind would make the scan
    // below add nothing.
    catcher.Clear();
    catcher.ScanLine("-", "http://by-hand.org");
    EXPECT_EQ(catcher.Count(), 1u);
}

TEST_F(URLCatcherTest, KeepsTheNewestRecordsWithinTheBound)
{
    const std::size_t bound = TURLCatcher::kMaxRecords;
    const auto link = [](std::size_t i) { return "http://u" + std::to_string(i) + ".org"; };
    TURLCatcher catcher = MakeCatcher();
    Strings dropped;
    // The hook runs when the oldest record has left the list and the new one is not yet in it,
    // hence a count of bound - 1. The dropped record must still be readable at that moment.
    catcher.SetDropHook([&](const TURL& record) {
        EXPECT_EQ(catcher.Count(), bound - 1) << "out of the list first";
        dropped.push_back(record.URL);
    });
    // Links 0 to bound + 1 are scanned. The first bound links fill the list, link(bound) pushes
    // out link(0), and link(bound + 1) pushes out link(1), so link(2) is then the first.
    for (std::size_t i = 0; i < bound + 2; ++i)
        catcher.ScanLine("bot", link(i));
    EXPECT_EQ(catcher.Count(), bound);
    EXPECT_EQ(dropped, (Strings{link(0), link(1)}));
    EXPECT_EQ(catcher.Get(0)->URL, link(2));
    EXPECT_EQ(catcher.Get(bound - 1)->URL, link(bound + 1));

    // Dropping a record frees its key as well, so link(0) counts as new and takes the last place.
    catcher.ScanLine("bot", link(0));
    EXPECT_EQ(catcher.Get(bound - 1)->URL, link(0)) << "a dropped link is caught again";
    catcher.ScanLine("bot", link(bound + 1));
    EXPECT_EQ(catcher.Count(), bound) << "a listed one is still a duplicate";

    // A full list must come back whole, with no record lost at the bound while loading.
    catcher.Save(File());
    TURLCatcher loaded = MakeCatcher();
    loaded.Load(File());
    EXPECT_EQ(loaded.Count(), bound);
}

TEST_F(URLCatcherTest, IdentitiesAreNeverGivenTwice)
{
    const auto link = [](std::size_t i) { return "http://id" + std::to_string(i) + ".org"; };
    TURLCatcher catcher = MakeCatcher();
    catcher.ScanLine("bot", link(0));
    const std::uint64_t first = catcher.Get(0)->Id();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(catcher.Find(first), catcher.Get(0));

    // Dropped at the bound, deleted, cleared: the identity goes with the record.
    for (std::size_t i = 1; i <= TURLCatcher::kMaxRecords; ++i)
        catcher.ScanLine("bot", link(i));
    // The loop added kMaxRecords links after link(0), one more than the list holds, so link(0) was
    // dropped and its identity must find nothing, not the record that took its place.
    EXPECT_EQ(catcher.Find(first), nullptr);
    const std::uint64_t removed = catcher.Get(0)->Id();
    catcher.Remove(catcher.Get(0));
    EXPECT_EQ(catcher.Find(removed), nullptr);
    catcher.Clear();
    catcher.ScanLine("bot", link(0));
    std::set<std::uint64_t> seen{first, removed};
    EXPECT_TRUE(seen.insert(catcher.Get(0)->Id()).second) << "a record caught again is a new identity";
    // Neither Remove nor Clear may start the numbering again. The same address caught a second
    // time gets a higher identity, so an old one kept elsewhere cannot lead to the new record.
    EXPECT_GT(catcher.Get(0)->Id(), removed);
    EXPECT_EQ(catcher.Find(catcher.Get(0)->Id()), catcher.Get(0));
}

// A record stays listed under the key it was added with, even when its URL is changed later. Here
// the record of a.org is edited to read b.org and then deleted: the key of a.org must become free,
// and the key of b.org must stay taken by the other record.
TEST_F(URLCatcherTest, DeleteAfterAnAddressEditRemovesTheRecordsOwnKey)
{
    TURLCatcher catcher = MakeCatcher();
    catcher.ScanLine("-", "http://a.org and http://b.org");
    ASSERT_EQ(catcher.Count(), 2u);
    catcher.Get(0)->URL = "http://b.org/";  // edited in the window
    catcher.Remove(catcher.Get(0));

    catcher.ScanLine("-", "http://b.org");
    EXPECT_EQ(URLs(catcher), Strings{"http://b.org"}) << "the other record keeps its key";
    catcher.ScanLine("-", "http://a.org");
    EXPECT_EQ(URLs(catcher), (Strings{"http://b.org", "http://a.org"})) << "the deleted key is gone";

    // A record that was never in the list is ignored by Remove, even though the pointer itself is
    // valid.
    TURL stranger(kCaughtAt);
    catcher.Remove(&stranger);
    EXPECT_EQ(catcher.Count(), 2u);
}

TEST_F(URLCatcherTest, SaveAndLoadKeepRecordsInOrder)
{
    {
        TURLCatcher catcher = MakeCatcher();
        catcher.ScanLine("alice", "www.one.org");
        // 61 seconds carry into the minutes: 05:06:07 becomes 05:07:08, the second date expected
        // in the file.
        now_ = kCaughtAt.addSecs(61);
        catcher.ScanLine("-", "bob@two.org");
        catcher.Get(1)->Description = "Bob's mail";
        catcher.Save(File());
    }
    // The whole file is compared byte for byte, which fixes the order of sections and of keys
    // inside them, the ISO form of the dates and the plain LF line ends.
    EXPECT_EQ(OnDisk(),
              "[Count]\nCount=2\n"
              "[URL0]\nDescription=http://www.one.org\nUser=alice\nURL=http://www.one.org\nDate=2024-03-04T05:06:07\n"
              "[URL1]\nDescription=Bob's mail\nUser=-\nURL=mailto:bob@two.org\nDate=2024-03-04T05:07:08\n");

    // The clock now differs from both saved dates, so a date taken from it instead of from the
    // file would show.
    now_ = kLoadedAt;
    TURLCatcher loaded = MakeCatcher();
    Strings told;
    // Loading reports its records to the add hook as scanning does, in file order.
    loaded.SetAddHook([&](TURL& record) { told.push_back(record.URL); });
    loaded.Load(File());
    ASSERT_EQ(loaded.Count(), 2u);
    EXPECT_EQ(told, (Strings{"http://www.one.org", "mailto:bob@two.org"}));
    EXPECT_EQ(loaded.Get(0)->User, "alice");
    EXPECT_EQ(loaded.Get(0)->Date, kCaughtAt);
    EXPECT_EQ(loaded.Get(1)->Description, "Bob's mail");
    EXPECT_EQ(loaded.Get(1)->Date, kCaughtAt.addSecs(61));

    // Saving an empty list must leave no [URL0] section of the earlier, longer file behind.
    loaded.Clear();
    loaded.Save(File());
    EXPECT_EQ(OnDisk(), "[Count]\nCount=0\n") << "rewritten whole";
}

TEST_F(URLCatcherTest, LoadReadsOlderFilesAndSurvivesBadOnes)
{
    struct Case {
        const char* what;
        // The three vectors below run in parallel: dates[i] and users[i] belong to the record
        // expected at urls[i].
        const char* file;
        Strings urls;
        std::vector<QDateTime> dates;
        Strings users;
    };
    // A missing or unreadable Date becomes the time of loading, and a missing User becomes "-". A
    // count of 4 with one section gives two records: the missing sections have an empty address,
    // and the second and later empty ones are duplicates of the first. With the huge count,
    // records come in number order, not file order, and a single empty record stands for the whole
    // gap. "URL05" is not read as record 5.
    const Case cases[] = {
        {"older locale date",
         "[Count]\r\nCount=1\r\n[URL0]\r\nURL=http://old.org\r\nDate=1/2/24 3:04:05 PM\r\n",
         {"http://old.org"}, {QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5))}, {"-"}},
        {"bad date before good records",
         "[Count]\nCount=2\n[URL0]\nURL=http://bad.org\nDate=last tuesday\n"
         "[URL1]\nURL=http://good.org\nUser=carol\nDate=2024-05-06T07:08:09\n",
         {"http://bad.org", "http://good.org"}, {kLoadedAt, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
         {"-", "carol"}},
        {"count beyond the sections",
         "[Count]\nCount=4\n[URL0]\nURL=http://only.org\nUser=dan\n",
         {"http://only.org", ""}, {kLoadedAt, kLoadedAt}, {"dan", "-"}},
        {"duplicate in the file",
         "[Count]\nCount=2\n[URL0]\nURL=http://same.org/\n[URL1]\nURL=HTTP://SAME.ORG\n",
         {"http://same.org/"}, {kLoadedAt}, {"-"}},
        {"huge count, sparse sections",
         "[Count]\nCount=2000000000\n[URL1999999999]\nURL=http://last.org\n[URL0]\nURL=http://first.org\n"
         "[URL05]\nURL=http://not-a-record-name.org\n",
         {"http://first.org", "", "http://last.org"}, {kLoadedAt, kLoadedAt, kLoadedAt}, {"-", "-", "-"}},
        {"negative count", "[Count]\nCount=-3\n[URL0]\nURL=http://x.org\n", {}, {}, {}},
        {"no count", "[URL0]\nURL=http://x.org\n", {}, {}, {}},
    };
    now_ = kLoadedAt;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(File(), c.file));
        TURLCatcher catcher = MakeCatcher();
        catcher.Load(File());
        EXPECT_EQ(URLs(catcher), c.urls) << c.what;
        // The second bound keeps a failing case with too many records from reading past the
        // expected values.
        for (std::size_t i = 0; i < catcher.Count() && i < c.dates.size(); ++i) {
            EXPECT_EQ(catcher.Get(i)->Date, c.dates[i]) << c.what << " " << i;
            EXPECT_EQ(catcher.Get(i)->User, c.users[i]) << c.what << " " << i;
        }
    }

    TURLCatcher catcher = MakeCatcher();
    catcher.Load(File().parent_path() / "missing.ini");
    EXPECT_EQ(catcher.Count(), 0u);
}

namespace {

// Notes what the link gate asks and opens. Each question is answered with no, so a link that needs
// consent shows up in asked and must not show up in opened.
class RecordingDesktop : public LinkDesktop {
public:
    bool ConfirmOpen(const QString& link) override
    {
        asked.push_back(link.toStdString());
        return false;
    }
    void OpenWithDesktop(const QUrl& url) override { opened.push_back(url.toString().toStdString()); }

    Strings asked;
    Strings opened;
};

}  // namespace

TEST_F(URLCatcherTest, LaunchGoesThroughTheLinkGate)
{
    RecordingDesktop desktop;
    InstallLinkDesktop(&desktop);
    prefs_.SetURLNewBrowser(false);
    TURLCatcher catcher = MakeCatcher();
    catcher.ScanLine("-", "http://open.org/x and telnet:host.org");
    ASSERT_EQ(catcher.Count(), 2u);
    catcher.Launch(*catcher.Get(0));
    catcher.Launch(*catcher.Get(1));
    // Taken out again before the local desktop is destroyed, so that no later launch reaches a
    // dead object.
    InstallLinkDesktop(nullptr);
    // The http link opens without a question. The telnet link is asked about, refused, and so
    // never opened.
    EXPECT_EQ(desktop.opened, Strings{"http://open.org/x"});
    EXPECT_EQ(desktop.asked, Strings{"telnet:host.org"});
}
