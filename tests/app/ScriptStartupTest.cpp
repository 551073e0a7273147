// The program with its script bridge: the enabled scripts run when the frame
// is first shown, their exit handler and shut-down functions still run when
// the program ends on an exit signal (TERM, INT, HUP), and one signal ends
// the program soon whatever their code does.
#include "lists/ScriptsMgr.h"
#include "platform/Registry.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/VirtualDisplay.h"
#include "tests/app/WelcomingServer.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/TempHome.h"
#include "windows/frame/ExitSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A script that notes into the log: its code after the note function (which
// the first script loaded defines).
void WriteScript(const std::filesystem::path& script, const std::filesystem::path& log, std::string_view code)
{
    std::ofstream(script) << "<?php\n"
                          << "if (!function_exists('note')) { function note($text) { file_put_contents('" << log.string()
                          << "', \"$text\\n\", FILE_APPEND); } }\n"
                          << code;
}

// Stored as the scripts list of the program about to run, each enabled or not.
void StoreScripts(const std::vector<std::pair<std::filesystem::path, bool>>& scripts,
                  const std::function<void()>& alsoSet = {})
{
    TPrefs saved;
    saved.Assign(Preferences);
    if (alsoSet)
        alsoSet();
    for (const auto& [file, enabled] : scripts) {
        auto entry = std::make_unique<TScript>();
        entry->File = file.string();
        entry->Enabled = enabled;
        Preferences.GetScripts().Add(std::move(entry));
    }
    Preferences.Save();
    Preferences.Assign(saved);
}

bool WaitForText(const std::filesystem::path& log, std::string_view text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FileText(log).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return FileText(log).find(text) != std::string::npos;
}

TEST(ScriptStartup, EnabledScriptsRunAtStartAndSeeTheExit)
{
    TempHome home;
    const std::filesystem::path log = std::filesystem::path(home.Path()) / "script.log";
    const std::filesystem::path script = std::filesystem::path(home.Path()) / "startup.vphp";
    WriteScript(script, log,
                "note('loaded ' . SE_EXIT);\n"
                "function bye() { note('exit event'); }\n"
                "RegisterEvent('bye', SE_EXIT);\n"
                "register_shutdown_function(function () { note('shut down'); });\n");
    StoreScripts({{script, true}, {script.string() + ".off", false}});

    ProgramRun run(VELKO_PROGRAM, {}, {{"VELKO_HOME", home.Path()}, {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(WaitForText(log, "loaded"));
    EXPECT_EQ(FileText(log), "loaded 16\n");
    const auto signalled = std::chrono::steady_clock::now();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30000), 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
    std::printf("scripts that hold nothing up: the exit took %.2f s\n", took.count());
    EXPECT_EQ(FileText(log), "loaded 16\nexit event\nshut down\n");
}

// How the program is ended, and what it holds meanwhile.
struct Ending {
    int signal = SIGTERM;
    bool engineLeftBehind = false;
    int channels = 0;          // channel windows, each with its log
    bool storeLocked = false;  // another instance holds the store's lock
    // False: signalled while the scripts load, before the server window
    // opens (it still opens, and logs, on the way out).
    bool reachesServer = true;
    // Ended by the loss of its display (the X server killed) instead of
    // the signal: Qt ends the process then, with status 1.
    bool displayLost = false;
};

// One exit signal, whatever script code does: the code gets a short grace
// (about a second in all), what holds it up is ended, and the program ends
// with status 0, QUIT sent, its store committed and its logs closed. The
// time each exit took is printed; the bound checked only tells an exit from
// a hang.
class ScriptExit : public testing::Test {
protected:
    struct Script {
        const char* name;
        std::string code;
    };
    // Runs the program with the scripts, connected to a server that puts it
    // in the channels, sends the signal once the last script notes "loaded"
    // and every log is open, and returns the notes the scripts left.
    std::string RunAndSignal(const char* name, const std::vector<Script>& scripts, const Ending& ending = {})
    {
        // Nothing of an earlier run counts.
        home_.emplace();
        log_ = std::filesystem::path(home_->Path()) / "script.log";
        logs_ = std::filesystem::path(home_->Path()) / "logs";
        const WelcomingServer server("velkoexit", ending.channels);
        SaveServer(server.Port());
        std::filesystem::create_directories(logs_);
        std::vector<std::pair<std::filesystem::path, bool>> files;
        for (const Script& script : scripts) {
            const std::filesystem::path file = std::filesystem::path(home_->Path()) / script.name;
            WriteScript(file, log_, script.code);
            files.emplace_back(file, true);
        }
        StoreScripts(files, [this] {
            Preferences.SetLogServers(true);
            Preferences.SetLogChannels(true);
            Preferences.SetLogsDir(logs_.string());
        });

        std::map<std::string, std::string> environment{{"VELKO_HOME", home_->Path()}, {"QT_QPA_PLATFORM", "offscreen"}};
        const char* given = std::getenv("ASAN_OPTIONS");
        std::string sanitizer = given ? given : "";
        // An engine left behind is not freed: no leak to report.
        if (ending.engineLeftBehind)
            sanitizer += ":detect_leaks=0";
        std::optional<VirtualDisplay> display;
        if (ending.displayLost) {
            display.emplace();
            EXPECT_FALSE(display->Name().empty()) << name << ": Xvfb did not start";
            environment["DISPLAY"] = display->Name();
            environment["QT_QPA_PLATFORM"] = "xcb";
            // The keyboard library reads its names with strndup past their
            // end, which the strict string checks take for an overflow.
            sanitizer += ":strict_string_checks=0";
        }
        environment["ASAN_OPTIONS"] = sanitizer;
        const std::filesystem::path errors = std::filesystem::path(home_->Path()) / "stderr.txt";
        ProgramRun run(VELKO_PROGRAM, {}, environment, errors);
        EXPECT_TRUE(WaitForText(log_, "loaded")) << name;
        if (ending.reachesServer) {
            EXPECT_TRUE(WaitForLogs(ending.channels + 1)) << name;
            // Registered: only then is there a link for the QUIT.
            EXPECT_TRUE(WaitForRegistration(server)) << name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::optional<HeldLock> held;
        if (ending.storeLocked)
            held.emplace(RegistryFile());
        const auto signalled = std::chrono::steady_clock::now();
        if (display)
            display->Kill();
        else
            run.Signal(ending.signal);
        const std::optional<int> status = run.Wait(kHangMs);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
        std::printf("%s: the exit took %.2f s\n", name, took.count());
        EXPECT_EQ(status, ending.displayLost ? 1 : 0) << name << "\n" << FileText(errors);
        if (ending.reachesServer) {
            EXPECT_TRUE(server.Received("QUIT")) << name;
        }
        EXPECT_EQ(ClosedLogs(), ending.channels + 1) << name;
        if (ending.storeLocked) {
            EXPECT_FALSE(Committed()) << name;
            EXPECT_NE(FileText(errors).find("another instance keeps " + RegistryFile().string()
                                            + " locked: the changes since the last save are lost"),
                      std::string::npos)
                << name << "\n" << FileText(errors);
        } else {
            EXPECT_TRUE(Committed()) << name << "\n" << FileText(errors);
        }
        return FileText(log_);
    }

private:
    // The lock beside the store, held as another instance's commit holds it.
    class HeldLock {
    public:
        explicit HeldLock(const std::filesystem::path& store)
            : fd_(open((store.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
        {
            EXPECT_EQ(flock(fd_, LOCK_EX), 0);
        }
        ~HeldLock() { close(fd_); }
        HeldLock(const HeldLock&) = delete;
        HeldLock& operator=(const HeldLock&) = delete;

    private:
        int fd_;
    };

    // The one server window, connecting at start to the port.
    static void SaveServer(const std::string& port)
    {
        TServer root;
        auto node = std::make_unique<TServer>();
        node->Host = "127.0.0.1";
        node->Port = port;
        node->SetNicks("velkoexit");
        node->Flags.Set(SRV_AUTO_CONNECT);
        root.AddChild(std::move(node));
        SaveServerTree(root);
    }
    std::vector<std::filesystem::path> LogFiles() const
    {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(logs_, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        return files;
    }
    static bool WaitForRegistration(const WelcomingServer& server)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!server.Received("USER") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return server.Received("USER");
    }
    bool WaitForLogs(int count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (LogFiles().size() < static_cast<std::size_t>(count) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return LogFiles().size() >= static_cast<std::size_t>(count);
    }
    // How many logs end with their closing line; -1 when one does not.
    int ClosedLogs() const
    {
        int closed = 0;
        for (const std::filesystem::path& file : LogFiles()) {
            std::string text = FileText(file);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            const std::size_t lineStart = text.rfind('\n');
            if (text.compare(lineStart == std::string::npos ? 0 : lineStart + 1, 15, "Session closed ") != 0)
                return -1;
            ++closed;
        }
        return closed;
    }
    // The frame's placement, written at the exit, is in the store, whole.
    static bool Committed()
    {
        const std::string text = FileText(RegistryFile());
        return text.find("MainWin") != std::string::npos && text.ends_with("end\n");
    }

    // The longest an exit may take before it counts as a hang; far above
    // the 3 s it takes at the most.
    static constexpr int kHangMs = 20000;

    std::optional<TempHome> home_;
    std::filesystem::path log_;
    std::filesystem::path logs_;
};

// A server that takes a connection and never answers.
class SilentServer {
public:
    SilentServer() : listener_(loopback::Listen(port_)) {}
    ~SilentServer() { close(listener_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Port() const { return std::to_string(port_); }

private:
    std::uint16_t port_ = 0;
    int listener_ = -1;
};

bool Has(const std::string& notes, std::string_view line)
{
    return ("\n" + notes).find("\n" + std::string(line) + "\n") != std::string::npos;
}

// The exit handler sleeps, the shut-down function and the destructor never
// end: each is ended in turn, and the next script's code still runs.
TEST_F(ScriptExit, CodeThatHoldsUpTheExitIsEndedAndTheNextScriptsStillRuns)
{
    const std::string notes = RunAndSignal(
        "stuck exit handler, shut-down function, destructor",
        {{"stuck.vphp", "RegisterEvent(function () { note('exit event'); sleep(600); note('slept'); }, SE_EXIT);\n"
                        "register_shutdown_function(function () { note('shut down'); while (true) {} });\n"
                        "class Stuck { function __destruct() { note('destructor'); while (true) {} } }\n"
                        "$stuck = new Stuck;\n"},
         {"next.vphp", "RegisterEvent(function () { note('next exit event'); }, SE_EXIT);\n"
                       "register_shutdown_function(function () { note('next shut down'); });\n"
                       "class Next { function __destruct() { note('next destructed'); } }\n"
                       "$next = new Next;\n"
                       "note('loaded');\n"}});
    for (const char* line : {"exit event", "next exit event", "shut down", "next shut down", "destructor", "next destructed"})
        EXPECT_TRUE(Has(notes, line)) << line << "\n" << notes;
    EXPECT_FALSE(Has(notes, "slept")) << notes;
}

TEST_F(ScriptExit, CodeRunningWhenTheSignalComesIsEnded)
{
    const std::string notes = RunAndSignal(
        "a loop running when the signal comes",
        {{"busy.vphp", "register_shutdown_function(function () { note('shut down'); });\n"
                       "note('loaded');\n"
                       "while (true) {}\n"}});
    EXPECT_TRUE(Has(notes, "shut down")) << notes;
}

// A call that never looks at its budget: past the exit's last point the
// engine is left behind, and no script code runs any more.
TEST_F(ScriptExit, ACallStuckInsideTheEngineIsLeftBehind)
{
    const std::string notes = RunAndSignal(
        "a call stuck inside the engine",
        {{"hash.vphp", "RegisterEvent(function () { note('exit event'); hash_pbkdf2('sha256', 'x', 'y', 1 << 40);"
                       " note('hashed'); }, SE_EXIT);\n"
                       "note('loaded');\n"}},
        {.engineLeftBehind = true});
    EXPECT_TRUE(Has(notes, "exit event")) << notes;
    EXPECT_FALSE(Has(notes, "hashed")) << notes;
}

TEST_F(ScriptExit, AReadFromAServerThatNeverAnswersIsEnded)
{
    const SilentServer silent;
    const std::string notes = RunAndSignal(
        "a read from a server that never answers",
        {{"read.vphp", "RegisterEvent(function () { note('exit event');"
                       " $s = stream_socket_client('tcp://127.0.0.1:" + silent.Port() + "', $e, $m, 600);"
                       " stream_set_timeout($s, 600); fread($s, 1); note('read'); }, SE_EXIT);\n"
                       "register_shutdown_function(function () { note('shut down'); });\n"
                       "note('loaded');\n"}});
    EXPECT_TRUE(Has(notes, "exit event")) << notes;
    EXPECT_FALSE(Has(notes, "read")) << notes;
    EXPECT_TRUE(Has(notes, "shut down")) << notes;
}

// The closing program shows no dialog and waits for no one.
TEST_F(ScriptExit, ADialogAskedForAtTheExitIsNotShown)
{
    const std::string notes = RunAndSignal(
        "a dialog at the exit",
        {{"dialog.vphp", "RegisterEvent(function () { ShowMessage('bye'); note('after the dialog'); }, SE_EXIT);\n"
                         "note('loaded');\n"}});
    EXPECT_TRUE(Has(notes, "after the dialog")) << notes;
}

// Each piece of shut-down code re-registers itself: the script's share of
// the grace ends the chain.
TEST_F(ScriptExit, ShutDownCodeThatComesBackWithoutEndIsEnded)
{
    const std::string notes = RunAndSignal(
        "shut-down code and destructors that come back without end",
        {{"again.vphp", "function again() { register_shutdown_function('again'); }\n"
                        "register_shutdown_function('again');\n"
                        "class Again { function __destruct() { $GLOBALS['again'][] = new Again; } }\n"
                        "$again = [new Again];\n"
                        "register_shutdown_function(function () { note('shut down'); });\n"
                        "note('loaded');\n"}});
    EXPECT_TRUE(Has(notes, "shut down")) << notes;
}

TEST_F(ScriptExit, SigintDoesTheSame)
{
    const std::string notes = RunAndSignal(
        "SIGINT, a stuck exit handler and shut-down function",
        {{"stuck.vphp", "RegisterEvent(function () { note('exit event'); while (true) {} }, SE_EXIT);\n"
                        "register_shutdown_function(function () { note('shut down'); sleep(600); });\n"
                        "note('loaded');\n"}},
        {.signal = SIGINT});
    EXPECT_TRUE(Has(notes, "exit event")) << notes;
    EXPECT_TRUE(Has(notes, "shut down")) << notes;
}

// The dialog's loop ends with the program's; the script's code after it
// runs within the grace.
TEST_F(ScriptExit, ADialogOpenWhenTheSignalComesEnds)
{
    const std::string notes = RunAndSignal(
        "a dialog open when the signal comes",
        {{"dialog.vphp", "note('loaded'); ShowMessage('wait'); note('after the dialog'); while (true) {}\n"}},
        {.reachesServer = false});
    EXPECT_TRUE(Has(notes, "after the dialog")) << notes;
}

// A hang-up (the terminal closed, the session ended) and the loss of the
// display (the X server gone, an ssh -X link dropped) end the program as
// SIGTERM does, and a lock another instance holds on the store keeps the
// exit within its bound: the scripts' exit and shut-down code run, QUIT is
// sent and every log closed; the settings not saved are said on stderr.
TEST_F(ScriptExit, AHangUpALostDisplayOrALockedStoreEndTheProgramAsTermDoes)
{
    const SilentServer silent;
    const std::string saving = "RegisterEvent(function () { note('exit event'); }, SE_EXIT);\n"
                               "register_shutdown_function(function () { note('state saved'); });\n";
    const std::string reading = "RegisterEvent(function () { note('exit event');"
                                " $s = stream_socket_client('tcp://127.0.0.1:" + silent.Port() + "', $e, $m, 600);"
                                " stream_set_timeout($s, 600); fread($s, 1); note('read'); }, SE_EXIT);\n"
                                "register_shutdown_function(function () { note('state saved'); });\n";
    const struct {
        const char* name;
        const std::string& code;
        Ending ending;
    } cases[] = {
        {"SIGHUP, idle", saving, {.signal = SIGHUP}},
        {"SIGHUP, a read from a server that never answers", reading, {.signal = SIGHUP}},
        {"SIGHUP, 200 channel windows logging", saving, {.signal = SIGHUP, .channels = 200}},
        {"SIGTERM, the store locked by another instance", saving, {.storeLocked = true}},
        {"SIGHUP, 200 channel windows logging, the store locked", saving,
         {.signal = SIGHUP, .channels = 200, .storeLocked = true}},
        {"the display lost, 200 channel windows logging", saving, {.channels = 200, .displayLost = true}},
        {"the display lost, a read from a server that never answers", reading, {.displayLost = true}},
    };
    for (const auto& c : cases) {
        const std::string notes = RunAndSignal(c.name, {{"saving.vphp", c.code + "note('loaded');\n"}}, c.ending);
        EXPECT_TRUE(Has(notes, "exit event")) << c.name << "\n" << notes;
        EXPECT_TRUE(Has(notes, "state saved")) << c.name << "\n" << notes;
        EXPECT_FALSE(Has(notes, "read")) << c.name << "\n" << notes;
    }
}

// Script code is on the stack, in a dialog's loop, when the display goes:
// the exit runs beneath it all the same.
TEST_F(ScriptExit, TheDisplayLostWhileAScriptsDialogIsOpenEndsTheProgramAsTermDoes)
{
    const std::string notes = RunAndSignal(
        "the display lost while a script's dialog is open",
        {{"dialog.vphp", "RegisterEvent(function () { note('exit event'); }, SE_EXIT);\n"
                         "register_shutdown_function(function () { note('state saved'); });\n"
                         "RegisterEvent(function () { note('loaded'); ShowMessage('wait'); note('after the dialog'); },"
                         " SE_CONNECT);\n"}},
        {.channels = 1, .displayLost = true});
    EXPECT_TRUE(Has(notes, "exit event")) << notes;
    EXPECT_TRUE(Has(notes, "state saved")) << notes;
}

// The program itself held up (here its event loop never runs again): the
// exit signals' own last resort ends the process with a status of its own,
// saying which steps of the exit it cut.
TEST(ExitSignalsLastResort, AnExitHeldUpOutsideScriptCodeEndsTheProcessSayingWhatItCut)
{
    if (const char* done = std::getenv("VELKO_EXIT_STEPS_DONE")) {
        const ExitSignals exitSignals([] {});
        if (std::string_view(done) == "quit")
            MarkExitStepDone(ExitStep::QuitAndLogs);
        std::raise(SIGTERM);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const struct {
        const char* done;
        const char* said;
    } cases[] = {
        {"none", "The exit took too long; Velko ends now. Not done: sending QUIT and closing the logs, the scripts' exit,"
                 " saving the settings\n"},
        {"quit", "The exit took too long; Velko ends now. Not done: the scripts' exit, saving the settings\n"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        const std::filesystem::path errors = std::filesystem::path(dir.Path()) / "stderr.txt";
        ProgramRun run("/proc/self/exe", {"--gtest_filter=ExitSignalsLastResort.*"},
                       {{"VELKO_EXIT_STEPS_DONE", c.done}, {"QT_QPA_PLATFORM", "offscreen"}}, errors);
        // Past its start-up, where the signal is sent.
        const auto started = std::chrono::steady_clock::now();
        const std::optional<int> status = run.Wait(20000);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        std::printf("a held-up exit: the process ended %.2f s after its start\n", took.count());
        EXPECT_EQ(status, kForcedExitStatus) << c.done;
        EXPECT_TRUE(FileText(errors).ends_with(c.said)) << c.done << "\n" << FileText(errors);
    }
}

}  // namespace
