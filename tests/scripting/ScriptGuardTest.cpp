// No script takes the program down: recursion of every kind meets the stack
// guard, an endless loop its budget, the memory limit a reload; each time
// the console says what happened and the next event's handlers run.
#include "irc/HostMask.h"
#include "lists/ScriptsMgr.h"
#include "scripting/host/VelkoScriptHost.h"
#include "tests/scripting/ScriptWindowsRig.h"
#include "tests/support/TempHome.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The handler of the first script misbehaves on "trigger"; the second
// script's handler only reports that it ran.
constexpr std::string_view kReporter = R"(
function good($window, $mask, $text) { echo "good $text\n"; return 1; }
RegisterEvent('good', SE_TEXT);)";

class ScriptGuardTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Program().servers = {&windows.connection};
        Program().activeServer = &windows.connection;
    }
    void TearDown() override
    {
        Bridge().SetBudget(kScriptBudget);
        Bridge().ReloadScripts(ScriptsMgr());
        ScriptTest::TearDown();
    }

    std::string Write(const std::string& name, std::string_view code) const
    {
        const std::string file = dir.Path() + "/" + name;
        std::ofstream(file, std::ios::trunc) << "<?php\n" << code;
        return file;
    }
    void Load(const std::vector<std::string>& files)
    {
        ScriptsMgr scripts;
        for (const std::string& file : files) {
            auto script = std::make_unique<TScript>();
            script->File = file;
            script->Enabled = true;
            scripts.Add(std::move(script));
        }
        Bridge().ReloadScripts(scripts);
    }
    Lines Fire(std::string_view text)
    {
        Program().lines.clear();
        FireScriptEvent(SE_TEXT, &windows.connection, HostMask("n!u@h"), text);
        Bridge().FlushScriptOutput();
        return Program().lines;
    }

    TempDir dir;
    ScriptWindowsRig windows;
};

TEST_F(ScriptGuardTest, NoScriptTakesTheClientDown)
{
    struct Case {
        const char* name;
        const char* code;  // defines misbehave(), run by the handler on "trigger"
        Lines shown;       // parts of console lines after the trigger
        bool loads = true;
    };
    const Case cases[] = {
        {"userland recursion", "function down($n) { return down($n + 1); } function misbehave($w) { down(0); }",
         {"Maximum nesting depth of"}},
        {"recursion through array_map", "function f($n) { return array_map('f', [$n + 1]); } function misbehave($w) { f(0); }",
         {"Maximum nesting depth of"}},
        {"recursion through Server::cmd",
         "function again($n) { $GLOBALS['srv']->cmd('CALL again(' . ($n + 1) . ');'); }"
         "function misbehave($w) { $GLOBALS['srv'] = $w; again(0); }",
         {"Maximum nesting depth of"}},
        {"endless loop", "function misbehave($w) { while (true) {} }",
         {"Fatal error: The script", "ran longer than its budget of 2 seconds"}},
        {"memory limit", "function misbehave($w) { $s = []; while (true) $s[] = str_repeat('x', 1 << 20); }",
         {"Allowed memory size of", "Scripts reloaded after running out of memory"}},
        {"syntax error", "function misbehave($w) { this is not php }", {}, false},
    };
    Bridge().SetBudget(2s);
    for (const Case& c : cases) {
        const std::string bad = Write("bad.vphp", std::string(c.code) + R"(
function bad($window, $mask, $text) { if ($text == 'trigger') misbehave($window); echo "bad $text\n"; return 1; }
RegisterEvent('bad', SE_TEXT);)");
        const std::string good = Write("good.vphp", kReporter);
        Program().lines.clear();
        Load({bad, good});
        Bridge().FlushScriptOutput();
        if (!c.loads) {
            EXPECT_TRUE(HasLine(Program().lines, "Parse error: syntax error")) << c.name;
            EXPECT_EQ(Fire("calm"), Lines{"good calm"}) << c.name;
            continue;
        }
        const Lines triggered = Fire("trigger");
        for (const std::string& part : c.shown)
            EXPECT_TRUE(HasLine(triggered, part)) << c.name << ": " << part << "\n" << testing::PrintToString(triggered);
        EXPECT_FALSE(HasLine(triggered, "bad trigger")) << c.name;
        EXPECT_EQ(Fire("calm"), (Lines{"bad calm", "good calm"})) << c.name;
        EXPECT_EQ(Bridge().CallDepth(), 0) << c.name;
    }
}

TEST_F(ScriptGuardTest, AScriptOutOfMemoryWhileLoadingIsLeftOutOfTheReload)
{
    const std::string first = Write("first.vphp", kReporter);
    const std::string hungry = Write("hungry.vphp", "$s = []; while (true) $s[] = str_repeat('x', 1 << 20);");
    const std::string last = Write("last.vphp", R"(echo "last loaded\n";)");
    Program().lines.clear();
    Load({first, hungry, last});
    Bridge().FlushScriptOutput();
    EXPECT_TRUE(HasLine(Program().lines, "Allowed memory size of"));
    EXPECT_TRUE(HasLine(Program().lines, "hungry.vphp ran out of memory while loading and is left out"));
    EXPECT_EQ(Program().lines.back(), "last loaded");
    EXPECT_EQ(Fire("x"), Lines{"good x"});
}

TEST_F(ScriptGuardTest, TheBudgetIsTenSecondsAndSetTimeLimitKeepsItsOwnMeaning)
{
    EXPECT_EQ(kScriptBudget, 10s);
    EXPECT_EQ(Bridge().Budget(), 10s);
    EXPECT_EQ(Run("set_time_limit(0); echo ini_get('max_execution_time'), \"\\n\";"), Lines{"0"});
    // A dialog's time is the user's: the handler that waits on one goes on.
    Bridge().SetBudget(200ms);
    Program().onDialog = [] { std::this_thread::sleep_for(400ms); };
    EXPECT_EQ(Run("ShowMessage('wait'); echo \"after the dialog\\n\";"), Lines{"after the dialog"});
}

// What the exit signals' handler does, from a signal handler: the endless
// loop ends (under the default budget of 10 s), so the event loop can run
// the exit.
TEST_F(ScriptGuardTest, AnExitSignalEndsTheRunningScriptCode)
{
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = [](int) { InterruptScriptsForExit(); };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    std::thread signaller([] {
        std::this_thread::sleep_for(300ms);
        kill(getpid(), SIGUSR2);
    });
    const Lines lines = Run("while (true) {} echo \"not here\\n\";");
    signaller.join();
    EXPECT_TRUE(HasLine(lines, "Script code ended: the program is closing")) << testing::PrintToString(lines);
    EXPECT_FALSE(HasLine(lines, "not here"));
    // Outside script code the signal changes nothing.
    kill(getpid(), SIGUSR2);
    EXPECT_EQ(Run("echo \"next\\n\";"), Lines{"next"});
    sigaction(SIGUSR2, &previous, nullptr);
}

TEST_F(ScriptGuardTest, TheGuardIsSizedFromTheRealStack)
{
    const VS_StackGuard guard = VS_GetStackGuard();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    ASSERT_GT(guard.stackSize, 0u);
    if (limit.rlim_cur != RLIM_INFINITY) {
        EXPECT_LE(guard.stackSize, limit.rlim_cur + 65536);
    }
    EXPECT_LT(guard.reserve, guard.stackSize / 2);
}

// The same table with a quarter of the usual stack: a guard sized for the
// usual one would let the recursion through.
TEST(ScriptGuardSmallStackTest, TheTableHoldsOnASmallStack)
{
    if (std::getenv("VELKO_SMALL_STACK"))
        GTEST_SKIP() << "this is the run on the small stack";
    // Made before the fork: the child only sets the limit and starts again.
    std::vector<std::string> environment{"VELKO_SMALL_STACK=1"};
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char name[] = "test_scripting";
    char filter[] = "--gtest_filter=ScriptGuardTest.NoScriptTakesTheClientDown";
    char* const argv[] = {name, filter, nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit small{2 * 1024 * 1024, 2 * 1024 * 1024};
        setrlimit(RLIMIT_STACK, &small);
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ScriptGuardTest, ServerCmdWithAnArgumentThatIsNotTextIsFalse)
{
    EXPECT_EQ(Run(R"(function t($w) { var_export($w->cmd([])); echo "\n"; var_export($w->cmd('NICK x')); echo "\n"; return 1; }
                     RegisterEvent('t', SE_TEXT);)"),
              Lines{});
    EXPECT_EQ(Fire("x"), (Lines{"false", "true"}));
}

}  // namespace
