#include "platform/Registry.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "settings/VersionInfo.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/Ngircd.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int kExitTimeoutMs = 30000;

// getline drops the newline and adds no entry after the last one, so "a\nb\n" gives two lines and
// an empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool WaitForFileText(const std::filesystem::path& file, std::string_view needle, int timeoutMs = 20000)
{
    // The steady clock keeps the time-out right even if the system time is changed during a test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (FileText(file).find(needle) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::map<std::string, std::string> ProgramEnvironment(const std::string& home)
{
    // The offscreen platform lets Qt run without a display, and the home folder is the test's own.
    return {{"VELKO_HOME", home}, {"QT_QPA_PLATFORM", "offscreen"}};
}

TEST(Startup, CatcherBesideTheProgramTakesOver)
{
    const VersionInfo& version = TheVersionInfo();
    // Built from the same version record as the program's, in the form "name
    // major.minor.release.build", so a new version needs no change here.
    const std::string versionText = version.GetProductName() + " " + std::to_string(version.GetMajor()) + "." +
                                    std::to_string(version.GetMinor()) + "." + std::to_string(version.GetRelease()) +
                                    "." + std::to_string(version.GetBuild());
    TempDir folder;
    TempDir home;
    const std::filesystem::path program = CopyInto(VELKO_PROGRAM, folder.Path());
    const std::filesystem::path catcher = CopyInto(CATCHER_STANDIN, folder.Path());
    const std::filesystem::path log = std::filesystem::path(home.Path()) / "catcher.txt";
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {catcher.string(), versionText, program.string()}},
        {{"irc://irc.example/"}, {catcher.string(), versionText, program.string(), "irc://irc.example/"}},
        {{"one", "two"}, {catcher.string(), versionText, program.string(), "one"}},
    };
    for (const auto& c : cases) {
        // Without this, a run that never started the catcher could pass on the log of the case
        // before.
        std::filesystem::remove(log);
        std::map<std::string, std::string> environment = ProgramEnvironment(home.Path());
        environment["VELKO_CATCHER_LOG"] = log.string();
        ProgramRun run(program, c.arguments, environment);
        // No signal is sent here: the program has to end by itself, and the log is read after
        // that.
        EXPECT_EQ(run.Wait(kExitTimeoutMs), 0);
        EXPECT_EQ(Lines(FileText(log)), c.expected);
    }
}

// An installed layout: <prefix>/bin/velko with its program files in
// <prefix>/lib/velko/; a file beside the program goes first.
struct InstalledLayout {
    // Must stay the first member: the initialisers of bin and programFiles read its path, and
    // members are initialised in order of declaration.
    TempDir prefix;
    std::filesystem::path bin = std::filesystem::path(prefix.Path()) / "bin";
    std::filesystem::path programFiles = std::filesystem::path(prefix.Path()) / "lib" / "velko";
    std::filesystem::path program;

    InstalledLayout()
    {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(programFiles);
        // Only the program is placed here; each test adds the catcher or library it needs to bin
        // or programFiles.
        program = CopyInto(VELKO_PROGRAM, bin);
    }
};

TEST(Startup, CatcherBesideTheProgramFirstThenInTheInstalledFolder)
{
    TempDir home;
    const std::filesystem::path log = std::filesystem::path(home.Path()) / "catcher.txt";
    for (const bool alsoBeside : {false, true}) {
        // A new layout each time round, so the two cases share no files but the log, which is
        // removed below.
        InstalledLayout layout;
        const std::filesystem::path installed = CopyInto(CATCHER_STANDIN, layout.programFiles);
        // With alsoBeside false the installed copy is the only one and must run. With true both
        // exist and the one in bin must win; the path in the log's first line tells which it was.
        const std::filesystem::path expected = alsoBeside ? CopyInto(CATCHER_STANDIN, layout.bin) : installed;
        std::filesystem::remove(log);
        std::map<std::string, std::string> environment = ProgramEnvironment(home.Path());
        environment["VELKO_CATCHER_LOG"] = log.string();
        ProgramRun run(layout.program, {}, environment);
        EXPECT_EQ(run.Wait(kExitTimeoutMs), 0);
        const std::vector<std::string> lines = Lines(FileText(log));
        // Has to stop the test, as front() on an empty vector is undefined.
        ASSERT_FALSE(lines.empty()) << "also beside " << alsoBeside;
        EXPECT_EQ(lines.front(), expected.string());
    }
}

TEST(Startup, WithoutCatcherRunsAndEndsOnSigterm)
{
    // The update library beside the program, then only in the installed folder.
    for (const bool installed : {false, true}) {
        InstalledLayout layout;
        TempDir home;
        // First round bin, beside the program; second round lib/velko, with nothing in bin but the
        // program.
        const std::filesystem::path folder = installed ? layout.programFiles : layout.bin;
        std::filesystem::copy_file(UPDATE_STANDIN, folder / "libZubUpdate.so");
        const std::filesystem::path log = std::filesystem::path(home.Path()) / "update.txt";
        std::map<std::string, std::string> environment = ProgramEnvironment(home.Path());
        environment["VELKO_UPDATE_LOG"] = log.string();

        ProgramRun run(layout.program, {}, environment);
        // IsEnabled is the second call expected at start, so once it is in the log the signal
        // can't cut the start-up calls short.
        ASSERT_TRUE(WaitForFileText(log, "IsEnabled")) << "installed " << installed;
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(kExitTimeoutMs), 0);
        std::vector<std::string> calls;
        // Keeps the call and drops the record after it: "IsEnabled Velko ..." becomes "IsEnabled".
        for (const std::string& line : Lines(FileText(log)))
            calls.push_back(line.substr(0, line.find(' ')));
        // CleanUp at the end shows that SIGTERM leads to an orderly exit, not to the process being
        // killed on the spot.
        EXPECT_EQ(calls, (std::vector<std::string>{"CheckUpdate(0)", "IsEnabled", "CleanUp"}));
    }
}

TEST(Startup, SigtermSendsQuitAndExitsZero)
{
    TempHome home;
    NgircdServer irc;
    ASSERT_TRUE(irc.Start());
    // The watcher joins #t before the program starts, because a server reports joins and quits to
    // those already in the channel.
    RawIrcClient watcher;
    ASSERT_TRUE(watcher.Connect(irc.Port()));
    ASSERT_TRUE(watcher.Register("watcher"));
    ASSERT_TRUE(watcher.Send("JOIN #t"));
    // 366 ends the list of names sent after a join, so the watcher is in the channel from here on.
    ASSERT_TRUE(watcher.WaitFor("366"));
    {
        // The root only holds the tree together; the child node is the server to connect to. It is
        // saved before the program starts, which reads it from the same home.
        TServer root;
        auto node = std::make_unique<TServer>();
        node->Host = "127.0.0.1";
        node->Port = std::to_string(irc.Port());
        node->Username = "velko";
        node->Realname = "Velko";
        node->SetNicks("velkoproc");
        // Nobody is there to press connect, so the program has to do it by itself at start.
        node->Flags.Set(SRV_AUTO_CONNECT);
        node->SetChannels({"#t"});
        root.AddChild(std::move(node));
        ASSERT_TRUE(SaveServerTree(root));
    }

    ProgramRun run(VELKO_PROGRAM, {}, ProgramEnvironment(home.Path()));
    // The watcher first sees this prefix when the program joins #t. Signalling before that could
    // lose the QUIT, which goes to shared channels.
    ASSERT_TRUE(watcher.WaitFor(":velkoproc!", 20000));
    run.Signal(SIGTERM);
    const std::optional<std::string> quit = watcher.WaitFor(" QUIT ", 20000);
    ASSERT_TRUE(quit.has_value());
    // rfind from position 0 can match only at the start, so this checks that the program is the
    // one who quit.
    EXPECT_EQ(quit->rfind(":velkoproc!", 0), 0u);
    EXPECT_EQ(run.Wait(kExitTimeoutMs), 0);
}

TEST(Startup, ADamagedStoreAndLeftTemporariesAreDealtWithAtOnce)
{
    TempHome home;
    const std::string garbage = "velko-registry 2\nkey Software\nint Flags 1\n";  // cut: no end line
    const std::filesystem::path store = RegistryFile();
    std::filesystem::create_directories(store.parent_path());
    {
        // Each stream is a temporary that closes at the end of its statement, so all three files
        // are complete before the program starts.
        std::ofstream(store, std::ios::binary) << garbage;
        std::ofstream(store.string() + ".tmp-Ab12Cd", std::ios::binary) << "velko-registry 2\nkey So";
        std::ofstream(store.string() + ".backup", std::ios::binary) << garbage;
    }

    ProgramRun run(VELKO_PROGRAM, {}, ProgramEnvironment(home.Path()));
    const std::filesystem::path aside = store.string() + ".bad";
    // Waited for before the signal is sent, so it is start-up and not the exit that sets the store
    // aside.
    ASSERT_TRUE(WaitForFileText(aside, garbage)) << "set aside before anything is saved";
    EXPECT_EQ(FileText(aside), garbage);
    // Looked at without another wait: the leftover has to be gone by the time the set-aside store
    // can be read.
    EXPECT_FALSE(std::filesystem::exists(store.string() + ".tmp-Ab12Cd"));
    // Holds the same damaged text as the store, so its survival depends on its name and not on its
    // content.
    EXPECT_EQ(FileText(store.string() + ".backup"), garbage) << "the user's own copy stays";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(kExitTimeoutMs), 0);
}

}  // namespace
