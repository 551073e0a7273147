// The program with its script bridge: the enabled scripts run when the frame
// is first shown, their exit handler and shut-down functions still run when
// the program ends on SIGTERM, and one SIGTERM ends the program soon
// whatever their code does.
#include "lists/ScriptsMgr.h"
#include "platform/Registry.h"
#include "settings/Prefs.h"
#include "settings/Server.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/TempHome.h"
#include "windows/frame/ExitSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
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

// One exit signal, whatever script code does: the code gets a short grace
// (about a second in all), what holds it up is ended, and the program ends
// with status 0, its store committed and its logs closed. The time each
// exit took is printed; the bound checked only tells an exit from a hang.
class ScriptExit : public testing::Test {
protected:
    struct Script {
        const char* name;
        std::string code;
    };

    ScriptExit()
        : log_(std::filesystem::path(home_.Path()) / "script.log"), logs_(std::filesystem::path(home_.Path()) / "logs")
    {
        // A server window, for a log that the exit must close.
        TServer root;
        auto node = std::make_unique<TServer>();
        node->Host = "127.0.0.1";
        node->Port = "1";
        node->SetNicks("velkoexit");
        node->Flags.Set(SRV_AUTO_CONNECT);
        root.AddChild(std::move(node));
        SaveServerTree(root);
    }

    // Runs the program with the scripts, sends one SIGTERM once the last
    // notes "loaded", and returns the notes the scripts left.
    std::string RunAndSignal(const char* name, const std::vector<Script>& scripts, bool engineLeftBehind = false,
                             int signal = SIGTERM)
    {
        std::filesystem::create_directories(logs_);
        std::vector<std::pair<std::filesystem::path, bool>> files;
        for (const Script& script : scripts) {
            const std::filesystem::path file = std::filesystem::path(home_.Path()) / script.name;
            WriteScript(file, log_, script.code);
            files.emplace_back(file, true);
        }
        StoreScripts(files, [this] {
            Preferences.SetLogServers(true);
            Preferences.SetLogsDir(logs_.string());
        });

        std::map<std::string, std::string> environment{{"VELKO_HOME", home_.Path()}, {"QT_QPA_PLATFORM", "offscreen"}};
        // An engine left behind is not freed: no leak to report.
        if (engineLeftBehind) {
            const char* given = std::getenv("ASAN_OPTIONS");
            environment["ASAN_OPTIONS"] = std::string(given ? given : "") + ":detect_leaks=0";
        }
        ProgramRun run(VELKO_PROGRAM, {}, environment);
        EXPECT_TRUE(WaitForText(log_, "loaded")) << name;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto signalled = std::chrono::steady_clock::now();
        run.Signal(signal);
        const std::optional<int> status = run.Wait(kHangMs);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
        std::printf("%s: the exit took %.2f s\n", name, took.count());
        EXPECT_EQ(status, 0) << name;
        EXPECT_TRUE(ClosedLogs()) << name;
        EXPECT_TRUE(Committed()) << name;
        return FileText(log_);
    }

private:
    // Every log ends with its closing line.
    bool ClosedLogs() const
    {
        int closed = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(logs_, error)) {
            if (!entry.is_regular_file())
                continue;
            std::string text = FileText(entry.path());
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            const std::size_t lineStart = text.rfind('\n');
            if (text.compare(lineStart == std::string::npos ? 0 : lineStart + 1, 15, "Session closed ") != 0)
                return false;
            ++closed;
        }
        return closed > 0;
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

    TempHome home_;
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
        true);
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
        false, SIGINT);
    EXPECT_TRUE(Has(notes, "exit event")) << notes;
    EXPECT_TRUE(Has(notes, "shut down")) << notes;
}

// The dialog's loop ends with the program's; the script's code after it
// runs within the grace.
TEST_F(ScriptExit, ADialogOpenWhenTheSignalComesEnds)
{
    const std::string notes = RunAndSignal(
        "a dialog open when the signal comes",
        {{"dialog.vphp", "note('loaded'); ShowMessage('wait'); note('after the dialog'); while (true) {}\n"}});
    EXPECT_TRUE(Has(notes, "after the dialog")) << notes;
}

// The program itself held up (here its event loop never runs again): the
// exit signals' own last resort ends the process, with status 0.
TEST(ExitSignalsLastResort, AnExitHeldUpOutsideScriptCodeEndsTheProcess)
{
    if (std::getenv("VELKO_EXIT_HELD_UP")) {
        const ExitSignals exitSignals([] {});
        std::raise(SIGTERM);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ProgramRun run("/proc/self/exe", {"--gtest_filter=ExitSignalsLastResort.*"},
                   {{"VELKO_EXIT_HELD_UP", "1"}, {"QT_QPA_PLATFORM", "offscreen"}});
    // Past its start-up, where the signal is sent.
    const auto started = std::chrono::steady_clock::now();
    const std::optional<int> status = run.Wait(20000);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("a held-up exit: the process ended %.2f s after its start\n", took.count());
    EXPECT_EQ(status, 0);
}

}  // namespace
