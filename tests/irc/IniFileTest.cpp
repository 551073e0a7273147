/*
 * Checks MyIniFile against real files: how lines are read into entries, when the file is rewritten
 * and in what form, and how integers and dates are kept as text. Most tests plant bytes or fill an
 * unloaded object, let the object go out of scope so that its changes are on disk, and then
 * compare the raw file or read it back with a second object. Reading is lenient about layout,
 * whereas a rewrite gives a plain form without comments. WriteDateTime and ReadDateTime work on
 * top of the same string entries, and their older text form depends on the default locale.
 */
#include "irc/IniDateTime.h"
#include "irc/MyIniFile.h"

#include "platform/AtomicFile.h"
#include "tests/support/TempHome.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace {

// Each test has its own folder, and the ini file in it does not exist until Plant or an ini object
// writes it.
class IniFileTest : public testing::Test {
protected:
    const std::string& Dir() const { return dir_.Path(); }
    std::string Path() const { return Dir() + "/test.ini"; }

    void Plant(std::string_view content) const { ASSERT_TRUE(WriteFileAtomically(Path(), content)); }

    // Uses EXPECT because ASSERT would need a void function; after a failed read the content is
    // still returned and compared.
    std::string OnDisk() const
    {
        std::string content;
        EXPECT_TRUE(ReadWholeFile(Path(), content));
        return content;
    }

    // A file replaced by renaming a new one over it gets another inode, so this reveals a rewrite
    // that left the bytes the same. Returns 0 when there is no file.
    ino_t Inode() const
    {
        struct stat st {};
        return stat(Path().c_str(), &st) == 0 ? st.st_ino : 0;
    }

private:
    TempDir dir_;
};

struct Lookup {
    const char* section;
    const char* key;
    std::optional<std::string> value;  // nullopt: no entry
};

// The default passed to ReadString doubles as the expected value for nullopt, so a missing entry
// is told apart from one with an empty value.
void ExpectLookups(const MyIniFile& ini, const std::vector<Lookup>& lookups, const char* what)
{
    for (const Lookup& l : lookups)
        EXPECT_EQ(ini.ReadString(l.section, l.key, "<missing>"), l.value.value_or("<missing>"))
            << what << ": [" << l.section << "] " << l.key;
}

}  // namespace

TEST_F(IniFileTest, LoadTable)
{
    struct Case {
        const char* what;
        std::string content;
        std::vector<Lookup> lookups;
    };
    // A header loses its first and last byte, whatever the last one is: "[abc] " names the section
    // "abc]", "[xy" names "x" and "[" the empty name. Section and key match without regard to
    // ASCII case, while multi-byte letters must match exactly. The text after the first equals
    // sign is the value, blanks included, and a single CR before the line end is dropped.
    const Case cases[] = {
        {"entries before a header are in none",
         "a=1\n[s]\nb=2\n",
         {{"none", "a", "1"}, {"NONE", "A", "1"}, {"s", "b", "2"}, {"s", "a", std::nullopt}}},
        {"only the header's last byte is removed",
         "[abc] \nk=v\n[xy\nk=w\n[\nk=e\n",
         {{"abc]", "k", "v"}, {"abc", "k", std::nullopt}, {"x", "k", "w"}, {"", "k", "e"}}},
        {"value keeps everything after the first equals sign",
         "[s]\nurl=http://x/?a=b=c\n=empty key\nk=\n",
         {{"s", "url", "http://x/?a=b=c"}, {"s", "", "empty key"}, {"s", "k", ""}}},
        {"no trimming",
         "[s]\n k = v \n",
         {{"s", " k ", " v "}, {"s", "k", std::nullopt}}},
        {"CR LF line ends",
         "[s]\r\nk=v\r\n[t]\r\nk=w\r\n",
         {{"s", "k", "v"}, {"t", "k", "w"}}},
        {"only one CR is dropped",
         "[s]\nk=v\r\r\n",
         {{"s", "k", "v\r"}}},
        {"a lone CR does not end a line",
         "[s]\nk=v\rj=w\n",
         {{"s", "k", "v\rj=w"}, {"s", "j", std::nullopt}}},
        {"last line without a line end",
         "[s]\nk=v",
         {{"s", "k", "v"}}},
        {"comments and blank lines are ignored",
         "; comment\n\n[s]\n# no equals sign\n\r\nk=v\n",
         {{"s", "k", "v"}, {"s", "# no equals sign", std::nullopt}}},
        {"first duplicate answers",
         "[s]\nk=first\nK=second\n[S]\nk=third\n",
         {{"s", "k", "first"}}},
        {"multi-byte names stay whole",
         "[gar\xC3\xA7on]\nk\xC3\xA7=v\n",
         {{"gar\xC3\xA7on", "k\xC3\xA7", "v"}, {"gar\xC3", "on", std::nullopt}}},
        {"case folding is ASCII only",
         "[\xC3\x89t\xC3\xA9]\nk=v\n",
         {{"\xC3\x89T\xC3\xA9", "K", "v"}, {"\xC3\xA9t\xC3\xA9", "k", std::nullopt}}},
        {"NUL bytes are ordinary bytes",
         std::string("[a\0b]\nk=x\0y\n", 13),
         {{"a", "k", std::nullopt}}},
    };
    for (const Case& c : cases) {
        Plant(c.content);
        const MyIniFile ini(Path());
        ExpectLookups(ini, c.lookups, c.what);
    }
    // The lookups of the table are C strings and would end at the NUL, so the names and value that
    // contain one are checked here with their lengths.
    Plant(std::string("[a\0b]\nk=x\0y\n", 13));
    const MyIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(std::string("a\0b", 3), "k", ""), std::string("x\0y", 3));
}

TEST_F(IniFileTest, MissingFileAndUnloadedObject)
{
    const MyIniFile missing(Dir() + "/nowhere.ini");
    EXPECT_EQ(missing.ReadString("s", "k", "def"), "def");
    EXPECT_TRUE(missing.SectionNames().empty());

    Plant("[s]\nk=v\n");
    // With false the existing file is not read, so the default comes back until Load is called.
    MyIniFile unloaded(Path(), false);
    EXPECT_EQ(unloaded.ReadString("s", "k", "def"), "def");
    unloaded.Load();
    EXPECT_EQ(unloaded.ReadString("s", "k", "def"), "v");
}

TEST_F(IniFileTest, ReadOnlyUseNeverTouchesTheFile)
{
    // Holds a comment, mixed line ends and a line that is no entry. A rewrite would drop or change
    // all of these, so the byte comparison would notice one.
    const std::string content = "; kept\n[s]\r\nk=v\r\n\r\nnot an entry\n";
    Plant(content);
    const ino_t before = Inode();
    {
        // The object lives only in this block, so whatever it writes when destroyed is on disk
        // before the checks. Erasing a section that is not there must not count as a change.
        MyIniFile ini(Path());
        ini.ReadString("s", "k", "");
        ini.ReadInteger("s", "k", 0);
        ini.SectionNames();
        ini.EraseSection("absent");
    }
    EXPECT_EQ(OnDisk(), content);
    EXPECT_EQ(Inode(), before);
}

TEST_F(IniFileTest, RewriteTable)
{
    struct Write {
        const char* section;
        const char* key;
        std::string value;
    };
    struct Case {
        const char* what;
        std::string before;  // empty: no file
        std::vector<Write> writes;
        std::string after;
    };
    // Entries stay in one list, and a header is written whenever the section differs from that of
    // the entry before. A new entry goes to the end, so adding "j" to section a after b repeats
    // the [a] header. Entries of "none" need no header only while they lead the file. A changed
    // entry keeps its place and the spelling of its names.
    const Case cases[] = {
        {"unloaded object writes exactly its entries", "",
         {{"Count", "Count", "2"}, {"URL0", "URL", "a"}, {"URL1", "URL", "b"}},
         "[Count]\nCount=2\n[URL0]\nURL=a\n[URL1]\nURL=b\n"},
        {"none comes first without a header", "a=1\n[s]\nb=2\n",
         {{"none", "c", "3"}},
         "a=1\n[s]\nb=2\n[none]\nc=3\n"},
        {"other letter case changes the entry in place", "[Sec]\nKey=old\nz=1\n",
         {{"sEC", "kEY", "new"}},
         "[Sec]\nKey=new\nz=1\n"},
        {"same value still rewrites, comments go", "; c\r\n[s]\r\nk=v\r\n",
         {{"s", "k", "v"}},
         "[s]\nk=v\n"},
        {"a later entry of an earlier section repeats its header", "[a]\nk=1\n[b]\nk=2\n",
         {{"a", "j", "3"}},
         "[a]\nk=1\n[b]\nk=2\n[a]\nj=3\n"},
        {"line ends become blanks", "",
         {{"s\r\nt", "k\ny", "v\r\n[x]\nz=1\r"}},
         "[s  t]\nk y=v  [x] z=1 \n"},
        {"a CR inside a value", "[s]\nk=v\n",
         {{"s", "k", "a\rb"}},
         "[s]\nk=a b\n"},
    };
    for (const Case& c : cases) {
        // A file left by the case before would otherwise still lie there for the cases that start
        // without one.
        std::remove(Path().c_str());
        if (!c.before.empty())
            Plant(c.before);
        {
            // Loads only when a file was planted; the object is destroyed at the end of the block,
            // before the disk is compared.
            MyIniFile ini(Path(), !c.before.empty());
            for (const Write& w : c.writes)
                ini.WriteString(w.section, w.key, w.value);
        }
        EXPECT_EQ(OnDisk(), c.after) << c.what;
    }
}

TEST_F(IniFileTest, RewrittenFileReadsBackTheSameEntries)
{
    std::string allBytes;
    // All byte values except CR and LF, 254 in total, as those two would come back as blanks. The
    // value thus holds NUL, equals signs, brackets and semicolons.
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            allBytes += static_cast<char>(b);
    {
        MyIniFile ini(Path(), false);
        ini.WriteString("a", "k", "1");
        ini.WriteString("b", "k", "2");
        // Comes after section b, so the file gets a second [a] header; reading back must join both
        // parts into one section.
        ini.WriteString("a", "j", "3");
        ini.WriteString("none", "late", "4");
        ini.WriteString("bytes", "all", allBytes);
        // Each of the CR and LF bytes becomes a blank, so the text stays one value and cannot open
        // a section [a] with an entry of its own.
        ini.WriteString("bytes", "nick", "evil\r\n[a]\r\nk=hijacked");
    }
    const MyIniFile ini(Path());
    ExpectLookups(ini,
                  {{"a", "k", "1"}, {"b", "k", "2"}, {"a", "j", "3"}, {"none", "late", "4"},
                   {"bytes", "all", allBytes}, {"bytes", "nick", "evil  [a]  k=hijacked"}},
                  "read back");
    // Sections appear in the order of their first entry and once each, although [a] has two
    // headers on disk.
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"a", "b", "none", "bytes"}));
}

TEST_F(IniFileTest, ReadIntegerTable)
{
    // The whole value has to be digits with an optional minus and fit an int. Otherwise the
    // default is returned, not a partly read number: "12ab" does not give 12, and " 5" fails
    // because values are not trimmed.
    Plant("[s]\nn=42\nneg=-7\nmixed=12ab\nempty=\nspace= 5\nplus=+5\nhuge=99999999999\nhex=0x10\nmax=2147483647\n");
    const MyIniFile ini(Path());
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"n", 42}, {"neg", -7}, {"mixed", -1}, {"empty", -1}, {"space", -1},
        {"plus", -1}, {"huge", -1}, {"hex", -1}, {"max", 2147483647}, {"absent", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger("s", c.key, -1), c.expected) << c.key;
}

// Also shows that a negative number is written with its minus, and that look-ups by number ignore
// letter case as those by string do.
TEST_F(IniFileTest, WriteIntegerReadsBack)
{
    {
        MyIniFile ini(Path(), false);
        ini.WriteInteger("Dark", "Color3", 16711935);
        ini.WriteInteger("Dark", "Style3", -1);
    }
    EXPECT_EQ(OnDisk(), "[Dark]\nColor3=16711935\nStyle3=-1\n");
    const MyIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("dark", "color3", 0), 16711935);
}

TEST_F(IniFileTest, SectionNamesAndErase)
{
    // The [dark] section further down belongs to [Dark], and the entry before the first header
    // belongs to "none".
    Plant("top=0\n[Dark]\nColor0=1\n[Light]\nColor0=2\n[dark]\nStyle0=3\n[Blue]\nColor0=4\n");
    {
        MyIniFile ini(Path());
        EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"none", "Dark", "Light", "Blue"}));

        // Takes out both parts, spelled Dark and dark, which lie apart in the file with Light
        // between them.
        ini.EraseSection("DARK");
        EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"none", "Light", "Blue"}));
        EXPECT_EQ(ini.ReadString("Dark", "Color0", "gone"), "gone");
        EXPECT_EQ(ini.ReadString("dark", "Style0", "gone"), "gone");
        // Entries after the erased ones moved: look-ups and writes must follow.
        EXPECT_EQ(ini.ReadInteger("Blue", "Color0", 0), 4);
        // Blue is still there, so its entry is changed in place under its old spelling. Dark is
        // gone, so the write below starts it anew at the end.
        ini.WriteInteger("blue", "color0", 5);
        ini.WriteInteger("Dark", "Color0", 6);
        EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"none", "Light", "Blue", "Dark"}));
    }
    EXPECT_EQ(OnDisk(), "top=0\n[Light]\nColor0=2\n[Blue]\nColor0=5\n[Dark]\nColor0=6\n");
}

TEST_F(IniFileTest, FolderThatCannotBeWrittenLosesChangesQuietly)
{
    // Several levels of the path are missing, so the new file cannot be created.
    const std::string path = Dir() + "/no/such/folder/x.ini";
    {
        // The failed write happens without an error to the caller at the latest when the object is
        // destroyed; the test would end here if an exception left the destructor.
        MyIniFile ini(path);
        ini.WriteString("s", "k", "v");
    }
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

namespace {

// Fixes the default locale to US English, since short dates are read by it and results would
// otherwise depend on the machine.
class IniDateTimeTest : public IniFileTest {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(previous_); }

private:
    // A default QLocale takes the default in force when it is constructed. The member is made
    // before SetUp runs, so it holds the locale to put back.
    QLocale previous_;
};

}  // namespace

TEST_F(IniDateTimeTest, WritesIso8601)
{
    {
        MyIniFile ini(Path(), false);
        // A local time is written without an offset and a UTC time with +00:00, so the difference
        // between the two survives in the file.
        WriteDateTime(ini, "URL0", "Date", QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5)));
        WriteDateTime(ini, "URL1", "Date", QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5), QTimeZone::utc()));
    }
    EXPECT_EQ(OnDisk(), "[URL0]\nDate=2024-01-02T15:04:05\n[URL1]\nDate=2024-01-02T15:04:05+00:00\n");
    const MyIniFile ini(Path());
    EXPECT_EQ(ReadDateTime(ini, "URL0", "Date", {}), QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5)));
}

TEST_F(IniDateTimeTest, ReadTable)
{
    // Unlike every date in the rows, so a result equal to it can only be the fallback.
    const QDateTime def(QDate(2000, 6, 7), QTime(8, 9, 10));
    struct Case {
        const char* what;
        const char* value;  // nullptr: no entry
        QDateTime expected;
    };
    // ISO text is accepted as well as the locale's short form. Two-digit years land in the right
    // century: 24 gives 2024 and 99 gives 1999. Texts that have the right shape but name an
    // impossible day, such as 2/30/24, fall back like any other bad value.
    const Case cases[] = {
        {"ISO 8601", "2024-01-02T15:04:05", QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5))},
        {"ISO 8601 in UTC", "2024-01-02T15:04:05Z", QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5), QTimeZone::utc())},
        {"short date and long time", "1/2/24 3:04:05 PM", QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5))},
        {"two-digit year of the last century", "12/31/99 11:59:59 PM", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))},
        {"short date alone is midnight", "1/2/24", QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {"not a date", "yesterday", def},
        {"impossible ISO date", "2024-13-45T99:00:00", def},
        {"impossible locale date", "2/30/24 1:00:00 AM", def},
        {"empty value", "", def},
        {"no entry", nullptr, def},
    };
    for (const Case& c : cases) {
        // The value is read from the object that was just given it. Whatever earlier rows left on
        // disk is not loaded.
        MyIniFile ini(Path(), false);
        // A null pointer leaves the entry out altogether, whereas "" stores an empty value; both
        // must end in the default.
        if (c.value)
            ini.WriteString("URL0", "Date", c.value);
        EXPECT_EQ(ReadDateTime(ini, "URL0", "Date", def), c.expected) << c.what;
    }
}

TEST_F(IniDateTimeTest, OlderFormFollowsTheLocale)
{
    // TearDown puts the earlier locale back, so the change does not reach other tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MyIniFile ini(Path(), false);
    // Day first in German: 2 January, not 1 February.
    ini.WriteString("s", "d", "02.01.24 15:04:05");
    EXPECT_EQ(ReadDateTime(ini, "s", "d", {}), QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5)));
    // The US form is no date under this locale, so the default comes back, here an invalid
    // QDateTime.
    ini.WriteString("s", "d", "1/2/24 3:04:05 PM");
    EXPECT_FALSE(ReadDateTime(ini, "s", "d", {}).isValid());
}
