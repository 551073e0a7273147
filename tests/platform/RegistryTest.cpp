/*
 * Drives a settings store kept in one text file through Registry: open a key, write values, let
 * the object commit, then read the result through a new object or from the raw text. A Registry
 * takes its view of the file when it is built, keeps its writes as pending changes, and merges
 * them into the file's current content under a lock file when it commits, by call or on
 * destruction. Writes that cannot be committed wait in the process, where later objects see them
 * and the next commit takes them along. Lock wait, error reporter, simulated disk space and
 * waiting writes are process-wide, so a test that changes them has to put them back.
 */
#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/RegistryFormat.h"
#include "platform/RegistryLock.h"
#include "tests/platform/AllBytes.h"
#include "tests/platform/AsOrdinaryUser.h"
#include "tests/support/ProcessRace.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three levels deep: opening it with create also makes the parents, so a test can delete the whole
// branch through "Software".
constexpr std::string_view kRoot = "Software\\ZubSoftware\\Velko";

// gtest builds a new fixture for each test, so each one works on its own folder and store.
class RegistryStore : public testing::Test {
protected:
    std::filesystem::path StorePath() const { return std::filesystem::path(dir_.Path()) / "registry"; }
    // Reads the file itself, not a Registry view, so pending changes do not show here. A failed
    // read is recorded as a test failure and the function still returns.
    std::string StoreText() const
    {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(StorePath(), text));
        return text;
    }
    // A store holding the root key with Flags 1; its text.
    std::string Seed() const
    {
        {
            // There is no Commit call: the destructor writes the file, so this scope has to end
            // before the text is read back.
            Registry registry(StorePath());
            EXPECT_TRUE(registry.OpenKey(kRoot, true));
            EXPECT_TRUE(registry.WriteInteger("Flags", 1));
        }
        return StoreText();
    }

private:
    TempDir dir_;
};

}  // namespace

// Values written by one object are read by a second one built after the first is gone, so the
// comparison covers the trip through the file.
TEST_F(RegistryStore, TypesStayDistinct)
{
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(kRoot, true));
        EXPECT_TRUE(registry.WriteInteger("Int", 0xF71D));
        EXPECT_TRUE(registry.WriteString("Str", "Logs"));
        EXPECT_TRUE(registry.WriteBinary("Bin", "\x01\x02"));
        EXPECT_TRUE(registry.WriteString("Changed", "was a string"));
        // Writing under an existing name replaces the type along with the value: "Changed" must
        // answer as integer 5 and no longer as a string.
        EXPECT_TRUE(registry.WriteInteger("Changed", 5));
    }
    Registry registry(StorePath());
    ASSERT_TRUE(registry.OpenKey(kRoot, false));
    struct Case {
        const char* name;
        RegistryType type;
        std::optional<std::uint32_t> integer;
        std::optional<std::string> text;
        std::optional<std::string> binary;
    };
    // A reader of the wrong type gives nullopt and does not convert: "Int" yields 63261 from
    // ReadInteger but nothing from ReadString or ReadBinary. "Absent" checks that a missing name
    // behaves the same way for the three readers.
    const Case cases[] = {
        {"Int", RegistryType::Integer, 0xF71D, std::nullopt, std::nullopt},
        {"Str", RegistryType::String, std::nullopt, "Logs", std::nullopt},
        {"Bin", RegistryType::Binary, std::nullopt, std::nullopt, "\x01\x02"},
        {"Changed", RegistryType::Integer, 5, std::nullopt, std::nullopt},
        {"Absent", RegistryType::Missing, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry.GetDataType(c.name), c.type) << c.name;
        EXPECT_EQ(registry.ReadInteger(c.name), c.integer) << c.name;
        EXPECT_EQ(registry.ReadString(c.name), c.text) << c.name;
        EXPECT_EQ(registry.ReadBinary(c.name), c.binary) << c.name;
    }
    // The names come back sorted, not in the order they were written (Int, Str, Bin, Changed).
    EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"Bin", "Changed", "Int", "Str"}));
}

TEST_F(RegistryStore, NamesIgnoreCaseAndKeepTheFirstCase)
{
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey("Software\\ZubSoftware\\Velko\\DCC", true));
        EXPECT_TRUE(registry.WriteString("DownloadsDir", "first"));
        // The differently cased path must land in the existing Velko key, which makes Fonts a
        // sibling of DCC and not part of a second tree.
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\zubsoftware\\VELKO\\Fonts", true));
        EXPECT_TRUE(registry.WriteString("DOWNLOADSDIR", "other key"));
        ASSERT_TRUE(registry.OpenKey("software\\ZUBSOFTWARE\\velko\\dcc", false));
        // Hits the value written as "DownloadsDir": the text becomes "second" while the stored
        // name keeps its first spelling.
        EXPECT_TRUE(registry.WriteString("downloadsdir", "second"));
        // ASCII folding only: É and é are different names.
        EXPECT_TRUE(registry.WriteInteger("\xC3\x89t\xC3\xA9", 1));
        EXPECT_TRUE(registry.WriteInteger("\xC3\xA9t\xC3\xA9", 2));
    }
    Registry registry(StorePath());
    ASSERT_TRUE(registry.OpenKey("software\\zubsoftware\\velko", false));
    EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"DCC", "Fonts"}));
    ASSERT_TRUE(registry.OpenKey("Software\\ZubSoftware\\Velko\\DCC", false));
    // The two accented names sort by their bytes: C3 89 comes before C3 A9.
    EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"DownloadsDir", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(registry.ReadString("DOWNLOADSdir"), "second");
    // The plain T folds to t while the accented bytes must match exactly, so this finds the value
    // 2 and not the 1 stored under the capital letter.
    EXPECT_EQ(registry.ReadInteger("\xC3\xA9T\xC3\xA9"), 2u);
    // Leading, doubled and trailing backslashes are ignored when a path is split into keys.
    EXPECT_TRUE(registry.KeyExists("\\SOFTWARE\\\\ZubSoftware\\Velko\\Fonts\\"));
}

// Puts awkward bytes such as line ends and NUL into a key name, a value name, a string and a
// binary, since the line-based file has to represent them without breaking its own structure.
TEST_F(RegistryStore, EveryByteValueSurvivesACommit)
{
    std::string keyName = AllBytes();
    // A backslash separates keys in a path, so it cannot be part of a key name. Value names have
    // no such limit and keep it below.
    keyName.erase(keyName.find('\\'), 1);
    const std::string path = std::string(kRoot) + "\\" + keyName;
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(path, true));
        EXPECT_TRUE(registry.WriteString(AllBytes(), AllBytes()));
        EXPECT_TRUE(registry.WriteBinary("Binary", AllBytes()));
        // An empty value name is a valid name and an empty string a valid value; reading it back
        // must give "" and not nullopt.
        EXPECT_TRUE(registry.WriteString("", ""));
        // The largest 32-bit value, 4294967295, would come back wrong if the text were parsed as a
        // signed 32-bit number.
        EXPECT_TRUE(registry.WriteInteger("Max", 0xFFFFFFFFu));
    }
    Registry registry(StorePath());
    ASSERT_TRUE(registry.OpenKey(kRoot, false));
    EXPECT_EQ(registry.GetKeyNames(), std::vector<std::string>{keyName});
    ASSERT_TRUE(registry.OpenKey(path, false));
    EXPECT_EQ(registry.ReadString(AllBytes()), AllBytes());
    EXPECT_EQ(registry.ReadBinary("Binary"), AllBytes());
    EXPECT_EQ(registry.ReadString(""), "");
    EXPECT_EQ(registry.ReadInteger("Max"), 0xFFFFFFFFu);
}

TEST_F(RegistryStore, WithoutAnOpenKeyNothingIsReadOrWritten)
{
    Registry registry(StorePath());
    EXPECT_FALSE(registry.WriteInteger("X", 1));
    ASSERT_TRUE(registry.OpenKey(kRoot, true));
    EXPECT_TRUE(registry.WriteInteger("X", 1));
    // A failed open also drops the key that was current before. Otherwise the next write would
    // silently go to a key the caller did not ask for.
    EXPECT_FALSE(registry.OpenKey("Software\\Missing", false));
    EXPECT_FALSE(registry.WriteInteger("X", 2)) << "a failed open must not leave the old key current";
    EXPECT_EQ(registry.ReadInteger("X"), std::nullopt);
    EXPECT_FALSE(registry.KeyExists("Software\\Missing"));
    ASSERT_TRUE(registry.OpenKey(kRoot, false));
    // After closing, writes fail and listings are empty, the same as before the first OpenKey.
    registry.CloseKey();
    EXPECT_FALSE(registry.WriteString("Y", "y"));
    EXPECT_TRUE(registry.GetValueNames().empty());
    ASSERT_TRUE(registry.OpenKey(kRoot, false));
    // Still 1: the refused write of 2 left nothing pending.
    EXPECT_EQ(registry.ReadInteger("X"), 1u);
    // DeleteValue folds case like the other calls and returns whether there was something to
    // delete, hence false the second time.
    EXPECT_TRUE(registry.DeleteValue("x"));
    EXPECT_FALSE(registry.DeleteValue("x"));
    EXPECT_EQ(registry.GetDataType("X"), RegistryType::Missing);
}

TEST_F(RegistryStore, ReadsSeeTheFileAsItWasPlusOwnWrites)
{
    // Built before the other object commits. The view is taken at construction, so the key created
    // below stays invisible to this object.
    Registry early(StorePath());
    {
        Registry other(StorePath());
        ASSERT_TRUE(other.OpenKey(kRoot, true));
        EXPECT_TRUE(other.WriteInteger("FromOther", 1));
    }
    EXPECT_FALSE(early.KeyExists(kRoot));
    ASSERT_TRUE(early.OpenKey(kRoot, true));
    EXPECT_TRUE(early.WriteInteger("Own", 2));
    EXPECT_EQ(early.GetValueNames(), std::vector<std::string>{"Own"});
    // The commit applies this object's own changes to what the file holds now, not to its old
    // view. Writing the view back would lose "FromOther".
    EXPECT_TRUE(early.Commit());
    Registry later(StorePath());
    ASSERT_TRUE(later.OpenKey(kRoot, false));
    EXPECT_EQ(later.GetValueNames(), (std::vector<std::string>{"FromOther", "Own"}));
}

// Two objects with the same starting view change overlapping keys. Changes to different values
// must both survive, and for the same value the commit order decides, not the order of the writes.
TEST_F(RegistryStore, TwoInstancesKeepOtherKeysAndTheLaterCommitWins)
{
    {
        Registry seed(StorePath());
        ASSERT_TRUE(seed.OpenKey("Servers\\Child0", true));
        EXPECT_TRUE(seed.WriteString("Host", "old"));
    }
    Registry first(StorePath());
    // Both views are taken before either commit, so neither object sees what the other one does.
    Registry second(StorePath());
    ASSERT_TRUE(first.OpenKey("Servers\\Child0", false));
    EXPECT_TRUE(first.WriteString("Host", "from first"));
    EXPECT_TRUE(first.WriteInteger("Port", 6667));
    ASSERT_TRUE(first.OpenKey("Servers\\Child3", true));
    ASSERT_TRUE(second.OpenKey("servers\\child0", false));
    EXPECT_TRUE(second.WriteString("HOST", "from second"));
    ASSERT_TRUE(second.OpenKey("Notify", true));
    EXPECT_TRUE(second.WriteInteger("Count", 0));
    EXPECT_TRUE(first.Commit());
    // Not in second's view, yet its delete removes what the file holds.
    EXPECT_FALSE(DeleteRegistryKeyTree(second, "Servers\\Child3"));
    // Replays second's changes over the file first left: Host is replaced, Port stays because
    // second did not touch it, and Child3 is removed.
    EXPECT_TRUE(second.Commit());

    Registry result(StorePath());
    ASSERT_TRUE(result.OpenKey("Servers\\Child0", false));
    EXPECT_EQ(result.ReadString("Host"), "from second");
    EXPECT_EQ(result.GetValueNames(), (std::vector<std::string>{"Host", "Port"})) << "first case kept";
    EXPECT_EQ(result.ReadInteger("Port"), 6667u);
    EXPECT_TRUE(result.KeyExists("Notify"));
    EXPECT_FALSE(result.KeyExists("Servers\\Child3"));
}

TEST_F(RegistryStore, AnObjectWithoutChangesNeverTouchesTheFile)
{
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(kRoot, true));
        EXPECT_TRUE(registry.WriteInteger("Flags", 1));
    }
    // The commit above created the lock file. With it gone, its return would show that the second
    // object took the lock.
    std::filesystem::remove(StorePath().string() + ".lock");
    struct stat before {};
    ASSERT_EQ(stat(StorePath().c_str(), &before), 0);
    {
        Registry registry(StorePath());
        // Opening an existing key with create set adds nothing, so it must not count as a change
        // that needs a commit.
        EXPECT_TRUE(registry.OpenKey(kRoot, true));
        EXPECT_FALSE(registry.OpenKey("Missing", false));
        EXPECT_TRUE(registry.Commit());
    }
    struct stat after {};
    ASSERT_EQ(stat(StorePath().c_str(), &after), 0);
    // A file replaced by rename gets another inode, and one rewritten in place gets a new
    // modification time; the checks together catch both.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_FALSE(std::filesystem::exists(StorePath().string() + ".lock"));
}

TEST_F(RegistryStore, InjectedFailures)
{
    const std::string original = Seed();

    // Counted over the writes that follow: A is the first and succeeds, B is the second and fails,
    // C is the third and succeeds.
    FailRegistryWrite(2);
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(kRoot, false));
        EXPECT_TRUE(registry.WriteInteger("A", 1));
        EXPECT_FALSE(registry.WriteString("B", "b"));
        EXPECT_EQ(registry.GetDataType("B"), RegistryType::Missing);
        EXPECT_TRUE(registry.WriteBinary("C", "c")) << "only the n-th write fails";
        // Drops the pending A and C, so the view is back to the file's content and the destructor
        // has nothing to write. The current key stays open, as the listing after it shows.
        registry.Discard();
        EXPECT_EQ(registry.GetValueNames(), std::vector<std::string>{"Flags"});
    }
    EXPECT_EQ(StoreText(), original);

    // Applies to one commit: the first Commit below fails and the second goes through with the
    // same changes.
    FailNextRegistryCommit();
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(kRoot, false));
        EXPECT_TRUE(registry.WriteInteger("Flags", 2));
        // Deleted after the write to Flags, so the order of the pending changes matters: the
        // successful commit must end with no Software key.
        EXPECT_TRUE(DeleteRegistryKeyTree(registry, "Software"));
        EXPECT_FALSE(registry.Commit());
        EXPECT_EQ(StoreText(), original);
        EXPECT_TRUE(registry.Commit()) << "the changes stay pending after a failure";
    }
    EXPECT_FALSE(Registry(StorePath()).KeyExists("Software"));
}

// Deletes a tree three levels deep, checks the deleting object's state afterwards, and then checks
// in a new object that neighbours with similar names remain.
TEST_F(RegistryStore, DeleteKeyTreeRemovesEveryKeyBelow)
{
    std::vector<std::string> tree;
    for (int i = 0; i < 5; ++i) {
        const std::string child = "Filters\\Filter" + std::to_string(i);
        tree.push_back(child);
        tree.push_back(child + "\\A");
        tree.push_back(child + "\\B");
    }
    {
        Registry registry(StorePath());
        for (const std::string& path : tree) {
            ASSERT_TRUE(registry.OpenKey(path, true));
            EXPECT_TRUE(registry.WriteString("Name", path));
        }
        // These names start with "Filters" but are not below it. A prefix test without the
        // separator would delete them too, and as a space sorts before a backslash, "Filters Old"
        // falls between "Filters" and "Filters\Filter0" in byte order.
        ASSERT_TRUE(registry.OpenKey("Filters Old", true));
        ASSERT_TRUE(registry.OpenKey("FiltersX", true));
    }
    // Not opened by name above; it came into being as the parent of the others. Five filters with
    // three keys each make 15, and this is the sixteenth.
    tree.push_back("Filters");
    ASSERT_EQ(tree.size(), 16u);
    {
        Registry registry(StorePath());
        // The root cannot be deleted as a tree, whether written as an empty path or as a lone
        // backslash.
        EXPECT_FALSE(DeleteRegistryKeyTree(registry, ""));
        EXPECT_FALSE(DeleteRegistryKeyTree(registry, "\\"));
        // Makes a key inside the tree current, so the deletion has to invalidate it.
        ASSERT_TRUE(registry.OpenKey("Filters\\Filter2\\A", false));
        EXPECT_TRUE(DeleteRegistryKeyTree(registry, "filters"));
        EXPECT_FALSE(registry.WriteString("Name", "x")) << "the current key went with the tree";
        EXPECT_FALSE(DeleteRegistryKeyTree(registry, "Filters"));
    }
    Registry registry(StorePath());
    for (const std::string& path : tree)
        EXPECT_FALSE(registry.KeyExists(path)) << path;
    // The empty path opens the root, whose child keys are the top level of the store.
    ASSERT_TRUE(registry.OpenKey("", false));
    EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"Filters Old", "FiltersX"}));
}

TEST_F(RegistryStore, UnreadableFileIsMovedAside)
{
    // The header a commit writes; a file with this version also has to close with an "end" line.
    const std::string h = "velko-registry 2\n";
    // Three ways to be unreadable: no header, an unknown version number, and a known version with
    // an integer that does not parse.
    const std::string corrupt[] = {"garbage\n", "velko-registry 9\nkey A\n", "velko-registry 1\nkey A\nint X abc\n"};
    int round = 0;
    for (const std::string& text : corrupt) {
        ++round;
        ASSERT_TRUE(WriteFileAtomically(StorePath(), text));
        {
            Registry registry(StorePath());
            EXPECT_FALSE(registry.KeyExists("A")) << "reads start empty";
            ASSERT_TRUE(registry.OpenKey("B", true));
            EXPECT_TRUE(registry.WriteInteger("X", 1));
            EXPECT_EQ(StoreText(), text) << "untouched until the commit";
        }
        // Holds just the new key. In the third round key A came before the bad line, and it is not
        // salvaged either.
        EXPECT_EQ(StoreText(), h + "key B\nint X 1\nend\n");
        std::string aside;
        // Earlier copies are not overwritten: the rounds produce registry.bad, registry.bad2 and
        // registry.bad3.
        const std::string suffix = round == 1 ? ".bad" : ".bad" + std::to_string(round);
        ASSERT_TRUE(ReadWholeFile(StorePath().string() + suffix, aside)) << suffix;
        EXPECT_EQ(aside, text);
    }

    ASSERT_TRUE(WriteFileAtomically(StorePath(), ""));
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey("C", true));
    }
    EXPECT_EQ(StoreText(), h + "key C\nend\n");
    EXPECT_FALSE(std::filesystem::exists(StorePath().string() + ".bad4")) << "an empty file is an empty store";
}

// Uses the default constructor, which finds its store through VELKO_HOME, and lets it create two
// folder levels that do not exist yet.
TEST(RegistryModes, FileAndFolderArePrivate)
{
    TempHome home;
    const std::string nested = home.Path() + "/config/velko";
    setenv("VELKO_HOME", nested.c_str(), 1);
    // With a mask of 0 the modes come from the code alone. Under a strict mask such as 077, a file
    // created with 0666 would still end up as 0600 and the check would prove nothing.
    const mode_t oldMask = umask(0);
    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(kRoot, true));
        EXPECT_TRUE(registry.WriteInteger("Flags", 1));
    }
    umask(oldMask);
    EXPECT_EQ(RegistryFile(), std::filesystem::path(nested) / "registry");
    struct Case {
        std::string path;
        mode_t mode;
    };
    const Case cases[] = {
        {nested, 0700},
        {home.Path() + "/config", 0700},
        {nested + "/registry", 0600},
        {nested + "/registry.lock", 0600},
    };
    for (const Case& c : cases) {
        struct stat st {};
        ASSERT_EQ(stat(c.path.c_str(), &st), 0) << c.path;
        // Masks out the file type but keeps the set-id and sticky bits, so those would fail the
        // comparison too.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path;
    }
    // The two entries are registry and registry.lock.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(nested), {}), 2) << "no temporary left";
}

// Two processes commit 60 times each to the same file. A commit that read the file before taking
// the lock could write back a state without the other's latest values, and a number would be
// missing afterwards.
TEST_F(RegistryStore, ConcurrentProcessesLoseNoCommit)
{
    constexpr int kRounds = 60;
    EXPECT_TRUE(RaceChildren(2, [&](int id) {
        bool ok = true;
        for (int i = 0; i < kRounds; ++i) {
            // A new object per round, so views go stale at varying moments against the other
            // process. Once something fails, ok stays false and the later rounds skip their work.
            Registry registry(StorePath());
            ok = ok && registry.OpenKey("Process" + std::to_string(id), true)
                 && registry.WriteInteger("Value" + std::to_string(i), static_cast<std::uint32_t>(i))
                 && registry.OpenKey("Shared", true) && registry.WriteInteger("Last", static_cast<std::uint32_t>(id))
                 && registry.Commit();
        }
        return ok;
    }));
    Registry registry(StorePath());
    for (int id = 0; id < 2; ++id) {
        ASSERT_TRUE(registry.OpenKey("Process" + std::to_string(id), false));
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(registry.ReadInteger("Value" + std::to_string(i)), static_cast<std::uint32_t>(i)) << id << " " << i;
    }
    ASSERT_TRUE(registry.OpenKey("Shared", false));
    // Both processes write this value, so it may be 0 or 1 depending on who finished last; its
    // presence is what counts.
    EXPECT_TRUE(registry.ReadInteger("Last"));
}

namespace {

// Holds the store's lock as another instance would, and makes commits give
// up on it soon; collects what they report.
class HeldStore {
public:
    // flock belongs to the open file, not to the process, so this separately opened descriptor
    // blocks commits even though they run in the same process.
    explicit HeldStore(const std::filesystem::path& store)
        : fd_(open((store.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
        SetStoreLockWait(50);
        // The callback keeps a pointer to this object, which is why the destructor has to unset it
        // before reports is gone.
        SetStoreErrorReporter([this](const std::string& text) { reports.push_back(text); });
    }
    ~HeldStore()
    {
        Release();
        SetStoreErrorReporter({});
        SetStoreLockWait(3000);
    }
    // Closing the descriptor gives up the lock. Setting it to -1 lets a test release early and the
    // destructor call this again without closing a number that may have been reused.
    void Release()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

    std::vector<std::string> reports;

private:
    int fd_;
};

// Reads through a new Registry, so it also sees writes still waiting in the process; a test that
// needs to know what is on disk has to read the text. A missing key, a missing value and a value
// of another type all give nullopt.
std::optional<std::uint32_t> StoredInteger(const std::filesystem::path& store, std::string_view name)
{
    Registry registry(store);
    if (!registry.OpenKey(kRoot, false))
        return std::nullopt;
    return registry.ReadInteger(name);
}

}  // namespace

TEST_F(RegistryStore, ALockedStoreReportsOnceAndKeepsTheChangesForTheNextCommit)
{
    const std::string original = Seed();
    HeldStore held(StorePath());
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(kRoot, false));
        EXPECT_TRUE(registry.WriteInteger("Kept", 7));
        // The lock stays held, so the commit gives up after the short wait. Its changes move on to
        // the process and outlive this object.
        EXPECT_FALSE(registry.Commit());
    }
    ASSERT_EQ(held.reports.size(), 1u) << "no second wait when the object goes";
    EXPECT_NE(held.reports[0].find(StorePath().string()), std::string::npos) << held.reports[0];
    EXPECT_EQ(StoreText(), original);
    EXPECT_EQ(StoredInteger(StorePath(), "Kept"), 7u) << "still seen while it waits";

    held.Release();
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(kRoot, false));
        EXPECT_TRUE(registry.WriteInteger("Next", 8));
        // This object wrote just "Next", yet its commit also carries the waiting "Kept".
        EXPECT_TRUE(registry.Commit());
    }
    std::string text;
    // Checks the raw text because a Registry would show "Kept" even if it were still waiting.
    ASSERT_TRUE(ReadWholeFile(StorePath(), text));
    EXPECT_NE(text.find("Kept"), std::string::npos) << text;
    EXPECT_NE(text.find("Next"), std::string::npos) << text;
    EXPECT_EQ(held.reports.size(), 1u);
    EXPECT_TRUE(CommitWaitingStoreWrites()) << "nothing is left waiting";
}

// The run's last commit, after an exit signal: another instance's lock held
// past the exit's bound ends the waits (here the only thing that can end
// them), and what could not be saved is told each time, as lost.
TEST_F(RegistryStore, TheLastCommitKeepsToTheExitsBoundAndTellsWhatIsLost)
{
    const std::string original = Seed();
    HeldStore held(StorePath());
    SetStoreLockWait(600000);
    using Clock = std::chrono::steady_clock;
    // The bound is already reached, so waiting ends at once despite the long lock wait set above.
    RegistryLock::EndWaitsBy(Clock::now());
    {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(kRoot, false));
        EXPECT_TRUE(registry.WriteInteger("Late", 9));
        EXPECT_FALSE(registry.Commit()) << "on the way out, a held lock is tried once";
    }
    // A point in time and not a duration: both calls share it, so the second does not get another
    // 100 ms.
    const Clock::time_point bound = Clock::now() + std::chrono::milliseconds(100);
    EXPECT_FALSE(CommitStoreAtExit(bound));
    EXPECT_FALSE(CommitStoreAtExit(bound));
    // Lifts the process-wide bound again; left in place, it would cut short the lock waits of
    // later tests.
    RegistryLock::EndWaitsBy(Clock::time_point::max());
    const std::string lost = "Cannot save the settings: another instance keeps " + StorePath().string()
                             + " locked: the changes since the last save are lost";
    // The first report comes from the Commit inside the scope, the other two from the calls at
    // exit.
    ASSERT_EQ(held.reports.size(), 3u);
    EXPECT_EQ(held.reports[1], lost);
    EXPECT_EQ(held.reports[2], lost) << "told again";
    EXPECT_EQ(StoreText(), original);
    held.Release();
    // Although reported as lost, the change still waits in the process. With the lock free it goes
    // out here and does not leak into the next test.
    EXPECT_TRUE(CommitWaitingStoreWrites());
}

TEST_F(RegistryStore, WritesLeftForLaterGoOutInOneCommitPerPass)
{
    const std::string original = Seed();
    // With the lock held, an attempt to commit shows up as a report, which tells the test when one
    // was made.
    HeldStore held(StorePath());
    for (int i = 0; i < 30; ++i) {
        Registry registry(StorePath());
        ASSERT_TRUE(registry.OpenKey(std::string(kRoot) + "\\Forms\\Win" + std::to_string(i), true));
        EXPECT_TRUE(registry.WriteBinary("Placement", "p" + std::to_string(i)));
        // Hands the writes to the process to be committed from the event loop, so the destructor
        // at the end of this round does not commit them.
        registry.CommitLater();
    }
    EXPECT_TRUE(held.reports.empty()) << "nothing is committed before the pass ends";
    // A new object sees the waiting writes although the file does not have them yet.
    Registry during(StorePath());
    ASSERT_TRUE(during.OpenKey(std::string(kRoot) + "\\Forms\\Win29", false));
    EXPECT_EQ(during.ReadBinary("Placement"), "p29");

    RunEventLoopFor(20);
    EXPECT_EQ(held.reports.size(), 1u) << "one commit for the 30 windows";
    EXPECT_EQ(StoreText(), original);

    held.Release();
    // Commits what waits directly, without another turn of the event loop.
    EXPECT_TRUE(CommitWaitingStoreWrites());
    Registry after(StorePath());
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(after.OpenKey(std::string(kRoot) + "\\Forms\\Win" + std::to_string(i), false)) << i;
        EXPECT_EQ(after.ReadBinary("Placement"), "p" + std::to_string(i));
    }
}

// Feeds sound and damaged texts to PrepareRegistryStore, which moves a damaged store aside and
// returns a notice, or returns nullopt and leaves the file alone.
TEST_F(RegistryStore, ADamagedStoreIsSetAsideAtStart)
{
    RegistryTree tree;
    tree.SetValue("A", "X", RegistryValue::Integer(1));
    tree.SetValue("A", "Name", RegistryValue::String("long enough to cut"));
    const std::string whole = RegistryText(tree);
    // Takes off the last four characters, "end\n". The remaining lines are each well formed, so
    // the missing end line is the one sign that the file was cut.
    const std::string withoutEnd = whole.substr(0, whole.size() - std::string("end\n").size());
    std::string crlf;
    for (const char c : whole)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    struct Case {
        const char* what;
        std::string text;
        bool damaged;
    };
    // Version 1 files have no end line, so they are accepted without one. The split in "\x7f"
    // "ELF" is needed because E is a hex digit and would otherwise become part of the escape.
    const Case cases[] = {
        {"garbage", "\x7f" "ELF garbage\n\x01\x02", true},
        {"CR LF line ends", crlf, false},
        {"cut at a line", withoutEnd, true},
        {"cut mid-line", whole.substr(0, whole.find("enough")), true},
        {"older version without an end line", "velko-registry 1\nkey A\nint X 1\n", false},
        {"whole", whole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path aside = StorePath().string() + ".bad";
        // Frees the plain .bad name for this row; with an old copy in place, the next one would
        // get a numbered suffix.
        std::filesystem::remove(aside);
        ASSERT_TRUE(WriteFileAtomically(StorePath(), c.text));
        const std::optional<std::string> notice = PrepareRegistryStore(StorePath());
        ASSERT_EQ(notice.has_value(), c.damaged) << notice.value_or("");
        if (c.damaged) {
            EXPECT_NE(notice->find(StorePath().string()), std::string::npos) << *notice;
            EXPECT_NE(notice->find(aside.string()), std::string::npos) << *notice;
            std::string kept;
            ASSERT_TRUE(ReadWholeFile(aside, kept));
            EXPECT_EQ(kept, c.text) << "set aside byte for byte";
            // Setting aside does not create a new store; the file stays absent until a commit
            // writes it.
            EXPECT_FALSE(std::filesystem::exists(StorePath()));
            EXPECT_FALSE(Registry(StorePath()).KeyExists("A"));
        } else {
            EXPECT_EQ(StoreText(), c.text) << "a sound store is left as it is";
            EXPECT_FALSE(std::filesystem::exists(aside));
            Registry registry(StorePath());
            ASSERT_TRUE(registry.OpenKey("A", false));
            EXPECT_EQ(registry.ReadInteger("X"), 1u);
        }
    }
}

// A store the program cannot use as it is: told at start, naming the file
// and the reason; the settings start empty, and what the user had is never
// written over, also once an unreadable store can be read again.
TEST_F(RegistryStore, AStoreItCannotUseIsToldAtStartAndNeverWrittenOver)
{
    const std::filesystem::path store = StorePath();
    const std::filesystem::path inside = store / "notes";
    const std::filesystem::path aside = store.string() + ".bad";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string notice;       // after the store's path
        std::string saveFailure;  // told at the first commit; none: commits write a new store
        // Giving a file to another user takes root, so such a row is skipped for an ordinary user.
        bool chown = false;
    };
    // Just the damaged store is moved and replaced. The others may hold good data that cannot be
    // reached right now, so they stay in place and commits are refused.
    const Case cases[] = {
        {"damaged", [&] { ASSERT_TRUE(WriteFileAtomically(store, "\x7f" "ELF garbage\n")); },
         " was damaged: it was set aside as " + aside.string() + ", and the settings start empty", ""},
        {"a folder",
         [&] {
             ASSERT_TRUE(std::filesystem::create_directory(store));
             ASSERT_TRUE(WriteFileAtomically(inside, "the user's"));
         },
         " is a folder, not a file: the settings start empty, and nothing is saved over it",
         "Cannot save the settings: Is a directory"},
        {"mode 000",
         [&] {
             Seed();
             ASSERT_EQ(chmod(store.c_str(), 0), 0);
         },
         " cannot be read (Permission denied): the settings start empty, and nothing is saved over it",
         "Cannot save the settings: Permission denied"},
        {"another user's",
         [&] {
             Seed();
             ASSERT_EQ(chown(store.c_str(), 65534, 65534), 0) << "needs root";
         },
         " cannot be read (Permission denied): the settings start empty, and nothing is saved over it",
         "Cannot save the settings: Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.chown && geteuid() != 0)
            continue;
        // remove_all, because the row before may have left a folder with a file in it.
        std::filesystem::remove_all(store);
        std::filesystem::remove(aside);
        c.plant();
        // The result is not checked: a folder cannot be read this way, and the text is compared
        // below just when the store is a file.
        std::string before;
        ReadWholeFile(store, before);
        std::vector<std::string> told;
        SetStoreErrorReporter([&told](const std::string& text) { told.push_back(text); });
        // Tries one commit and returns its result. Called as an ordinary user first and later with
        // the test's own rights.
        const auto save = [&] {
            Registry registry(store);
            EXPECT_TRUE(registry.OpenKey(kRoot, true));
            EXPECT_TRUE(registry.WriteInteger("Flags", 2));
            return registry.Commit();
        };
        {
            // Root bypasses file permissions, so without this the unreadable rows would be
            // readable. The scope ends the switch before the content is checked.
            const AsOrdinaryUser user;
            const std::optional<std::string> notice = PrepareRegistryStore(store);
            ASSERT_TRUE(notice.has_value());
            EXPECT_EQ(*notice, "The settings store " + store.string() + c.notice);
            EXPECT_FALSE(Registry(store).KeyExists(kRoot)) << "the settings start empty";
            EXPECT_EQ(save(), c.saveFailure.empty());
        }
        if (c.saveFailure.empty()) {
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(StoredInteger(store, "Flags"), 2u) << "a new store";
            std::string kept;
            EXPECT_TRUE(ReadWholeFile(aside, kept));
            EXPECT_EQ(kept, "\x7f" "ELF garbage\n");
            continue;
        }
        // Readable again (root): still never written in this run.
        EXPECT_FALSE(save());
        EXPECT_FALSE(CommitWaitingStoreWrites());
        // Three commits failed, two through save and one for the waiting writes, and they share
        // one message.
        EXPECT_EQ(told, std::vector<std::string>{c.saveFailure}) << "told once";
        if (std::filesystem::is_directory(store)) {
            std::string kept;
            EXPECT_TRUE(ReadWholeFile(inside, kept));
            EXPECT_EQ(kept, "the user's");
        } else {
            std::string after;
            EXPECT_TRUE(ReadWholeFile(store, after));
            EXPECT_EQ(after, before);
        }
        EXPECT_FALSE(std::filesystem::exists(aside));
        SetStoreErrorReporter({});
        // A later start over a store it can use saves what waited.
        std::filesystem::remove_all(store);
        // An absent store needs no notice, and after this start commits are allowed again.
        EXPECT_EQ(PrepareRegistryStore(store), std::nullopt);
        EXPECT_TRUE(CommitWaitingStoreWrites());
        EXPECT_EQ(StoredInteger(store, "Flags"), 2u);
    }
    SetStoreErrorReporter({});
}

TEST_F(RegistryStore, TemporariesOfAKilledCommitGoAtStart)
{
    const std::string original = Seed();
    const std::string folder = StorePath().parent_path().string();
    // The first half of a valid store, like a write that was interrupted.
    const std::string cut = original.substr(0, original.size() / 2);
    struct File {
        std::string name;
        std::string content;
        bool left;
    };
    // To be removed, a file needs the store's name, ".tmp-" and exactly six letters or digits, and
    // content that is empty or the beginning of a store. So "Zz9-z9" stays for its hyphen,
    // "Zz9Zz9x" for its seventh character, "Zz9Zz9" for its foreign content, and
    // "other.tmp-Ab3dE9" for its first part.
    const File files[] = {
        {"registry.tmp-Ab3dE9", cut, false},
        {"registry.tmp-0aZ9xq", "", false},
        {"registry.tmp-q1W2e3", original, false},
        {"registry.bad", "garbage", true},
        {"registry.bad12", cut, true},
        {"registry.notes", cut, true},
        // The user's own copies, named like the temporaries of older versions.
        {"registry.backup", original, true},
        {"registry.before", cut, true},
        {"registry.Ab3dE9", cut, true},
        {"registry.tmp-Zz9-z9", cut, true},
        {"registry.tmp-Zz9Zz9x", cut, true},
        {"registry.tmp-Zz9Zz9", "[Count]\nCount=1\n", true},
        {"other.tmp-Ab3dE9", cut, true},
    };
    const auto plant = [&] {
        for (const File& file : files)
            ASSERT_TRUE(WriteFileAtomically(folder + "/" + file.name, file.content));
    };
    plant();
    {
        // No commit runs without the lock: while another instance holds it,
        // a temporary may be its commit's.
        HeldStore held(StorePath());
        // A lock held elsewhere is no reason for a notice; the cleaning is put off to a later
        // start.
        EXPECT_EQ(PrepareRegistryStore(StorePath()), std::nullopt);
        for (const File& file : files)
            EXPECT_TRUE(std::filesystem::exists(folder + "/" + file.name)) << file.name;
    }
    EXPECT_EQ(PrepareRegistryStore(StorePath()), std::nullopt);
    for (const File& file : files)
        EXPECT_EQ(std::filesystem::exists(folder + "/" + file.name), file.left) << file.name;
    EXPECT_EQ(StoreText(), original) << "the store itself is never one";
}

TEST_F(RegistryStore, AFullDiskIsToldOnceUntilACommitSucceeds)
{
    const std::string original = Seed();
    std::vector<std::string> told;
    SetStoreErrorReporter([&told](const std::string& text) { told.push_back(text); });
    // Reports whether the value reached the file. On failure the change stays in the process and
    // waits for the next commit.
    const auto write = [this](std::uint32_t value) {
        Registry registry(StorePath());
        return registry.OpenKey(kRoot, false) && registry.WriteInteger("Flags", value) && registry.Commit();
    };
    // Too little room for the store's text, so the commits fail until nullopt ends the simulation.
    SimulateDiskSpace(10);
    EXPECT_FALSE(write(2));
    EXPECT_FALSE(write(3));
    SimulateDiskSpace(std::nullopt);
    EXPECT_EQ(told, std::vector<std::string>{"Cannot save the settings: No space left on device"});
    EXPECT_EQ(StoreText(), original);
    // The store and its lock file: a failed commit removes its partly written temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(StorePath().parent_path()), {}), 2)
        << "no temporary left";

    // The failed 2 and 3 still wait at this point, and the newer 4 must win over them. The success
    // also makes the next failure worth a message again.
    EXPECT_TRUE(write(4));
    EXPECT_EQ(StoredInteger(StorePath(), "Flags"), 4u);
    SimulateDiskSpace(0);
    EXPECT_FALSE(write(5));
    SimulateDiskSpace(std::nullopt);
    EXPECT_EQ(told.size(), 2u) << "told again after a commit went through";
    // The reporter refers to the local vector, so it has to be unset before the test returns.
    SetStoreErrorReporter({});
    EXPECT_TRUE(CommitWaitingStoreWrites());
    EXPECT_EQ(StoredInteger(StorePath(), "Flags"), 5u) << "kept for the next commit";
}
