// The program with its script bridge: the enabled scripts run when the frame
// is first shown, and their exit handler and shut-down functions still run
// when the program ends on SIGTERM.
#include "lists/ScriptsMgr.h"
#include "settings/Prefs.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace {

TEST(ScriptStartup, EnabledScriptsRunAtStartAndSeeTheExit)
{
    TempHome home;
    const std::filesystem::path log = std::filesystem::path(home.Path()) / "script.log";
    const std::filesystem::path script = std::filesystem::path(home.Path()) / "startup.vphp";
    std::ofstream(script) << "<?php\n"
                          << "function note($text) { file_put_contents('" << log.string()
                          << "', \"$text\\n\", FILE_APPEND); }\n"
                             "note('loaded ' . SE_EXIT);\n"
                             "function bye() { note('exit event'); }\n"
                             "RegisterEvent('bye', SE_EXIT);\n"
                             "register_shutdown_function(function () { note('shut down'); });\n";
    TPrefs saved;
    saved.Assign(Preferences);
    auto entry = std::make_unique<TScript>();
    entry->File = script.string();
    Preferences.GetScripts().Add(std::move(entry));
    auto disabled = std::make_unique<TScript>();
    disabled->File = script.string() + ".off";
    disabled->Enabled = false;
    Preferences.GetScripts().Add(std::move(disabled));
    Preferences.Save();
    Preferences.Assign(saved);

    ProgramRun run(VELKO_PROGRAM, {}, {{"VELKO_HOME", home.Path()}, {"QT_QPA_PLATFORM", "offscreen"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FileText(log).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(FileText(log), "loaded 16\n");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30000), 0);
    EXPECT_EQ(FileText(log), "loaded 16\nexit event\nshut down\n");
}

}  // namespace
