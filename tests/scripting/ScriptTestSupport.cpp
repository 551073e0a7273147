/*
 * Runs one script engine for the whole test executable and connects it to a recording program that
 * the tests inspect. The environment creates the bridge before the first test and deletes it after
 * the last; each test's set-up reloads the engine and empties the record. Script output reaches
 * the record through the bridge, which may hold back an unfinished line, so the helpers flush
 * before they read.
 */
#include "tests/scripting/ScriptTestSupport.h"

#include "lists/ScriptsMgr.h"
#include "scripting/host/VelkoScriptHost.h"

#include <algorithm>
#include <csignal>

namespace {

TestProgram program;
VelkoScript* bridge = nullptr;

class ScriptEngine : public testing::Environment {
public:
    // SIGUSR2 stands for the program's exit signals, without the closing
    // for good: it ends the running script code. Installed before the
    // engine starts, which wraps what it finds.
    void SetUp() override
    {
        struct sigaction action {};
        action.sa_handler = [](int) { VS_InterruptForExit(); };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR2, &action, nullptr);
        bridge = new VelkoScript(&program);
        ASSERT_TRUE(bridge->Start());
    }

    // The clean-up still runs shut-down functions, and their output arrives.
    void TearDown() override
    {
        // Leaves the shutdown line as the only one for the exact check, which has to follow the
        // delete that triggers it.
        program.Reset();
        bridge->RunScriptCode("register_shutdown_function( function() { echo \"shut down\\n\"; } );");
        delete bridge;
        bridge = nullptr;
        EXPECT_EQ(program.lines, std::vector<std::string>{"shut down"});
        signal(SIGUSR2, SIG_DFL);
    }
};

// Registered during static initialization, before the tests run; GoogleTest owns and deletes the
// environment.
[[maybe_unused]] testing::Environment* const engine = testing::AddGlobalTestEnvironment(new ScriptEngine);

}  // namespace

TestProgram& Program()
{
    return program;
}

VelkoScript& Bridge()
{
    return *bridge;
}

void ScriptTest::SetUp()
{
    bridge->SetProgram(&program);
    bridge->ReloadScripts(ScriptsMgr());
    bridge->FlushScriptOutput();
    // Comes last, because the reload can still print what the previous test's shutdown functions
    // write.
    program.Reset();
}

void ScriptTest::TearDown()
{
    // Each call into the engine must have returned by the end of a test.
    EXPECT_EQ(bridge->CallDepth(), 0);
}

std::vector<std::string> ScriptTest::Run(std::string_view code)
{
    program.lines.clear();
    bridge->RunScriptCode(code);
    bridge->FlushScriptOutput();
    return program.lines;
}

std::string ScriptTest::Printed()
{
    bridge->FlushScriptOutput();
    std::string text;
    for (const std::string& line : program.lines)
        text += line + "\n";
    program.lines.clear();
    return text;
}

bool HasLine(const std::vector<std::string>& lines, std::string_view part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [part](const std::string& line) { return line.find(part) != std::string::npos; });
}
