// Script files: the escapes of the include code, loading in list order,
// reloading, and handles that outlive a reload.
#include "lists/ScriptsMgr.h"
#include "tests/scripting/ScriptWindowsRig.h"
#include "tests/support/TempHome.h"

#include <fstream>
#include <memory>

namespace {

using Lines = std::vector<std::string>;

class ScriptFilesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Program().servers = {&windows.connection};
    }

    std::string Write(const std::string& name, const std::string& code) const
    {
        const std::string file = dir.Path() + "/" + name;
        std::ofstream(file, std::ios::trunc) << "<?php\n" << code;
        return file;
    }
    // The path is not checked here, so a test can list a missing file or an empty name and see how
    // the loading takes it.
    static void Add(ScriptsMgr& scripts, const std::string& file, bool enabled = true)
    {
        auto script = std::make_unique<TScript>();
        script->File = file;
        script->Enabled = enabled;
        scripts.Add(std::move(script));
    }
    int FireText() { return FireScriptEvent(SE_TEXT, &windows.connection, HostMask("n!u@h"), "text"); }

    TempDir dir;
    ScriptWindowsRig windows;
};

TEST(ScriptEscapeTest, BackslashesAreDoubledBeforeQuotesAreEscaped)
{
    const std::string include = IncludeScriptCode(R"(C:\S\a'b.vphp)");
    // Each backslash becomes two, then the quote gets one of its own, so a'b turns into a\'b. In
    // the other order the backslash added for the quote would be doubled as well, and the quote
    // would end the PHP string early.
    EXPECT_EQ(include, R"(include_once( 'C:\\S\\a\'b.vphp' ))");
    EXPECT_EQ("eval( '" + EscapeForScript(include) + ";' );",
              R"(eval( 'include_once( \'C:\\\\S\\\\a\\\'b.vphp\' );' );)");
    EXPECT_EQ(EscapeForScript(""), "");
    EXPECT_EQ(EscapeForScript(R"(\')"), R"(\\\')");
}

TEST_F(ScriptFilesTest, APathWithQuotesAndBackslashesLoads)
{
    ScriptsMgr scripts;
    Add(scripts, Write(R"(it's a \ path.vphp)", R"(echo "loaded\n";)"));
    Bridge().LoadScripts(scripts);
    EXPECT_EQ(Printed(), "loaded\n");
}

TEST_F(ScriptFilesTest, EnabledScriptsLoadInListOrderAndAFailureStopsOnlyItsOwnFile)
{
    ScriptsMgr scripts;
    Add(scripts, Write("first.vphp", R"(echo "first\n";)"));
    Add(scripts, Write("off.vphp", R"(echo "disabled\n";)"), false);
    Add(scripts, dir.Path() + "/missing.vphp");
    Add(scripts, Write("broken.vphp", "this is not php"));
    Add(scripts, "");  // as a stored record without its subkey
    Add(scripts, Write("last.vphp", R"(echo "last\n";)"));
    Bridge().LoadScripts(scripts);
    Bridge().FlushScriptOutput();
    const Lines& lines = Program().lines;
    // This must be an ASSERT, because front() and back() on an empty vector are undefined. With
    // "first" at the front and "last" at the back, the three failures between them cannot have
    // stopped the loading.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "first");
    EXPECT_EQ(lines.back(), "last");
    EXPECT_FALSE(HasLine(lines, "disabled"));
    EXPECT_TRUE(HasLine(lines, "Failed opening '" + dir.Path() + "/missing.vphp'"));
    EXPECT_TRUE(HasLine(lines, "Parse error"));
    EXPECT_TRUE(HasLine(lines, "Failed opening '' for inclusion"));
}

TEST_F(ScriptFilesTest, AReloadReplacesTheHandlersWithThoseOfTheFilesAsTheyAreNow)
{
    const std::string file = Write("handler.vphp", R"(
        function one() { echo "one\n"; return 1; }
        RegisterEvent('one', SE_TEXT);)");
    ScriptsMgr scripts;
    Add(scripts, file);
    Bridge().LoadScripts(scripts);
    // This handler comes from console code and belongs to no file, so the reload below has nothing
    // to bring it back from.
    Run("function typed() { echo \"typed\\n\"; return 1; } RegisterEvent('typed', SE_TEXT);");
    Program().lines.clear();
    FireText();
    EXPECT_EQ(Program().lines, (Lines{"one", "typed"}));

    Write("handler.vphp", R"(
        function two() { echo "two\n"; return 1; }
        RegisterEvent('two', SE_TEXT);)");
    Bridge().ReloadScripts(scripts);
    Program().lines.clear();
    FireText();
    EXPECT_EQ(Program().lines, Lines{"two"});
}

TEST_F(ScriptFilesTest, AHandleFromBeforeAReloadRemovesNothing)
{
    const std::string file = Write("handle.vphp", R"(
        function h() { echo "h\n"; return 1; }
        echo RegisterEvent('h', SE_TEXT), "\n";)");
    ScriptsMgr scripts;
    Add(scripts, file);
    Bridge().LoadScripts(scripts);
    Bridge().FlushScriptOutput();
    ASSERT_EQ(Program().lines.size(), 1u);
    const std::string oldHandle = Program().lines.front();

    Bridge().ReloadScripts(scripts);
    Bridge().FlushScriptOutput();
    // The lines are not cleared between the two loads, so the old handle is still at the front and
    // the new one is at the back.
    ASSERT_EQ(Program().lines.size(), 2u);
    const std::string newHandle = Program().lines.back();
    EXPECT_NE(newHandle, oldHandle);

    // The old handle and the new one under another event name nothing.
    Run("RemoveEvent(" + oldHandle + ", SE_TEXT); RemoveEvent(" + newHandle + ", SE_JOIN);");
    Program().lines.clear();
    FireText();
    EXPECT_EQ(Program().lines, Lines{"h"});

    // Removed twice: the second time changes nothing and says nothing.
    EXPECT_EQ(Run("RemoveEvent(" + newHandle + ", SE_TEXT); RemoveEvent(" + newHandle + ", SE_TEXT);"), Lines{});
    FireText();
    EXPECT_EQ(Program().lines, Lines{});
}

TEST_F(ScriptFilesTest, AReloadAskedForDuringAScriptCallWaitsUntilTheCallReturned)
{
    ScriptsMgr scripts;
    Add(scripts, Write("after.vphp", R"(
        function reloaded() { echo "reloaded handler\n"; return 1; }
        RegisterEvent('reloaded', SE_TEXT);)"));
    // As when the options dialog's OK runs inside a handler's message box.
    Program().onDialog = [&scripts] { Bridge().ReloadScripts(scripts); };
    // The dialog calls onDialog in the middle of asking(). The line after it and the return value
    // 1 both arrive, so the function was not unloaded under its own feet; the next event then
    // finds only the handler from the file.
    Run(R"(function asking() { MessageDlg('reload now?'); echo "still running\n"; return 1; }
           RegisterEvent('asking', SE_TEXT);)");
    EXPECT_EQ(FireText(), 1);
    EXPECT_EQ(Program().lines, Lines{"still running"});
    Program().lines.clear();
    FireText();
    EXPECT_EQ(Program().lines, Lines{"reloaded handler"});

    // From console code likewise.
    Program().lines.clear();
    EXPECT_EQ(Run("MessageDlg('again?'); echo function_exists('reloaded') ? \"kept\\n\" : \"gone\\n\";"),
              (Lines{"kept"}));
    // "kept" is still in the list. One line from the handler after it shows that the second reload
    // left it registered once, not twice.
    FireText();
    EXPECT_EQ(Program().lines, (Lines{"kept", "reloaded handler"}));
}

}  // namespace
