// The program with its script bridge: the enabled scripts run when the frame
// is first shown, their exit handler and shut-down functions still run when
// the program ends on SIGTERM, and a later SIGTERM ends them when they hold
// up the exit.
#include "lists/ScriptsMgr.h"
#include "settings/Prefs.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A script that notes into the log: its code after the note function.
void WriteScript(const std::filesystem::path& script, const std::filesystem::path& log, std::string_view code)
{
    std::ofstream(script) << "<?php\n"
                          << "function note($text) { file_put_contents('" << log.string()
                          << "', \"$text\\n\", FILE_APPEND); }\n"
                          << code;
}

// Stored as the scripts list of the program about to run, each enabled or not.
void StoreScripts(const std::vector<std::pair<std::filesystem::path, bool>>& scripts)
{
    TPrefs saved;
    saved.Assign(Preferences);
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
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30000), 0);
    EXPECT_EQ(FileText(log), "loaded 16\nexit event\nshut down\n");
}

// The exit handler sleeps and the shut-down function never returns: each
// SIGTERM ends what runs, and the program ends.
TEST(ScriptStartup, ExitSignalsEndScriptCodeThatHoldsUpTheExit)
{
    TempHome home;
    const std::filesystem::path log = std::filesystem::path(home.Path()) / "script.log";
    const std::filesystem::path script = std::filesystem::path(home.Path()) / "stuck.vphp";
    WriteScript(script, log,
                "note('loaded');\n"
                "RegisterEvent(function () { note('exit event'); sleep(600); note('slept'); }, SE_EXIT);\n"
                "register_shutdown_function(function () { note('shut down'); while (true) {} });\n");
    StoreScripts({{script, true}});

    ProgramRun run(VELKO_PROGRAM, {}, {{"VELKO_HOME", home.Path()}, {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(WaitForText(log, "loaded"));
    run.Signal(SIGTERM);
    ASSERT_TRUE(WaitForText(log, "exit event"));
    run.Signal(SIGTERM);
    ASSERT_TRUE(WaitForText(log, "shut down"));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30000), 0);
    EXPECT_EQ(FileText(log), "loaded\nexit event\nshut down\n");
}

}  // namespace
