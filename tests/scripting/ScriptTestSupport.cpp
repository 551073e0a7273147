#include "tests/scripting/ScriptTestSupport.h"

#include "lists/ScriptsMgr.h"

#include <algorithm>

namespace {

TestProgram program;
VelkoScript* bridge = nullptr;

class ScriptEngine : public testing::Environment {
public:
    void SetUp() override
    {
        bridge = new VelkoScript(&program);
        ASSERT_TRUE(bridge->IsRunning());
    }

    // The clean-up still runs shut-down functions, and their output arrives.
    void TearDown() override
    {
        program.Reset();
        bridge->RunScriptCode("register_shutdown_function( function() { echo \"shut down\\n\"; } );");
        delete bridge;
        bridge = nullptr;
        EXPECT_EQ(program.lines, std::vector<std::string>{"shut down"});
    }
};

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
    program.Reset();
}

void ScriptTest::TearDown()
{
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
