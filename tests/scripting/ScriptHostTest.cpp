// The engine as the bridge runs it: output cut into console lines, errors
// that reach the console and leave the engine usable, its settings, and what
// a reset keeps.
#include "lists/ScriptsMgr.h"
#include "tests/scripting/ScriptTestSupport.h"
#include "tests/support/TempHome.h"

#include <fstream>

namespace {

using Lines = std::vector<std::string>;

TEST_F(ScriptTest, OutputBecomesOneLinePerLineFeedAndTheRestAtTheFlush)
{
    struct Case {
        const char* code;
        Lines atOnce;
        Lines afterFlush;
    };
    // The raw literals hand \n, \r and \0 to PHP as written, and its double quotes turn them into
    // bytes. In the first case the line feed completes "a" at once while "b" waits for the flush.
    // A carriage return ends no line and stays in the text.
    const Case cases[] = {
        {R"(echo "a\nb";)", {"a"}, {"a", "b"}},
        {R"(echo "\n";)", {""}, {""}},
        {R"(echo "a\r\n";)", {"a\r"}, {"a\r"}},
        {R"(echo "a"; echo "b\n"; echo "c";)", {"ab"}, {"ab", "c"}},
        // A NUL ends the text of its piece; the next piece still arrives.
        {R"(echo "a\0b\nc\n"; echo "d\n";)", {"ad"}, {"ad"}},
        {R"(echo "";)", {}, {}},
    };
    for (const Case& c : cases) {
        // Run() flushes before it returns, so the steps are done by hand here to see the lines
        // both before and after the flush.
        Program().lines.clear();
        Bridge().RunScriptCode(c.code);
        EXPECT_EQ(Program().lines, c.atOnce) << c.code;
        Bridge().FlushScriptOutput();
        EXPECT_EQ(Program().lines, c.afterFlush) << c.code;
    }
}

TEST_F(ScriptTest, OutputShowsTheConsoleAndWithoutOneGoesToStandardError)
{
    Run("echo 'x';");
    EXPECT_GT(Program().consoleShown, 0);

    Program().consoleAvailable = false;
    EXPECT_EQ(Run("echo \"hidden\\n\";"), Lines{});
}

TEST_F(ScriptTest, ErrorsReachTheOutputAndTheNextCodeStillRuns)
{
    struct Case {
        const char* code;
        // Null where the code must print nothing at all, as with exit(3).
        const char* shown;
    };
    const Case cases[] = {
        {"echo $undefined;", "Warning: Undefined variable $undefined"},
        {"this is not php", "Parse error: syntax error"},
        {"throw new Exception('boom');", "Fatal error: Uncaught Exception: boom"},
        {"exit(3);", nullptr},
        {"function twice() {} function twice() {}", "Fatal error: Cannot redeclare twice()"},
        {"undefined_function();", "Call to undefined function undefined_function()"},
    };
    for (const Case& c : cases) {
        const Lines lines = Run(c.code);
        if (c.shown)
            EXPECT_TRUE(HasLine(lines, c.shown)) << c.code << "\n" << testing::PrintToString(lines);
        else
            EXPECT_EQ(lines, Lines{}) << c.code;
        // Run() clears the lines first, so the exact match shows that nothing of the failed code's
        // output spills into the next run.
        EXPECT_EQ(Run("echo \"next\\n\";"), Lines{"next"}) << "after " << c.code;
    }
}

TEST_F(ScriptTest, SettingsAreTheEmbeddedOnesWithErrorsShown)
{
    // ini_get() returns strings, so switches print as 1 or 0. A max_execution_time of 0 means no
    // time limit.
    EXPECT_EQ(Run(R"(foreach (['display_errors', 'log_errors', 'html_errors', 'output_buffering',
                                'max_execution_time', 'implicit_flush'] as $n) echo $n, '=', ini_get($n), "\n";)"),
              (Lines{"display_errors=1", "log_errors=0", "html_errors=0", "output_buffering=0",
                     "max_execution_time=0", "implicit_flush=1"}));
    EXPECT_EQ(Run("echo php_ini_loaded_file() === false ? 'none' : 'loaded', \"\\n\";"), Lines{"none"});
}

TEST_F(ScriptTest, AResetDropsUserCodeAndKeepsTheModule)
{
    const TempDir dir;
    const std::string file = dir.Path() + "/counted.vphp";
    std::ofstream(file) << "<?php echo \"included\\n\";";
    const std::string include = IncludeScriptCode(file) + ";";

    // The shutdown function prints only when the request ends, so this run has to stay silent.
    EXPECT_EQ(Run("function mine() {} class Mine {} $global = 1; register_shutdown_function("
                  "function() { echo \"request ended\\n\"; });"),
              Lines{});
    // Two includes of one file within a request run its body once.
    EXPECT_EQ(Run(include + include), Lines{"included"});

    // Run() leaves its result in the list; without this, Printed() would start with "included"
    // instead of holding just what the reset printed.
    Program().lines.clear();
    Bridge().ReloadScripts(ScriptsMgr());
    EXPECT_EQ(Printed(), "request ended\n");

    EXPECT_EQ(Run(R"(echo function_exists('mine') ? 'mine' : 'no mine', ' ',
                        class_exists('Mine') ? 'Mine' : 'no Mine', ' ',
                        isset($global) ? 'global' : 'no global', "\n";)"),
              Lines{"no mine no Mine no global"});
    EXPECT_EQ(Run(R"(echo function_exists('RegisterEvent') ? 'function' : '-', ' ',
                        class_exists('Channel') ? 'class' : '-', ' ',
                        defined('SE_JOIN') ? SE_JOIN : '-', "\n";)"),
              Lines{"function class 22"});
    // The file's body runs again, so the reset also forgot which files were already included.
    EXPECT_EQ(Run(include), Lines{"included"});
}

}  // namespace
