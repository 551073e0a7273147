#include "session/seams/ScriptEvents.h"
#include "settings/VersionInfo.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempHome.h"
#include "windows/frame/MainWin.h"
#include "windows/frame/WebPages.h"

#include <QAction>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Reads the log afresh, so it can be used while the window lives. A line without a space, such as
// SE_EXIT, is kept whole.
std::vector<std::string> Calls(const std::filesystem::path& log)
{
    std::vector<std::string> calls;
    std::istringstream lines(FileText(log));
    for (std::string line; std::getline(lines, line);)
        calls.push_back(line.substr(0, line.find(' ')));
    return calls;
}

// Notes SE_EXIT in the stand-in's log, so the order of the two shows.
class ExitNote : public ScriptEventHost {
public:
    explicit ExitNote(std::filesystem::path log) : log_(std::move(log)) {}
    int Fire(ScriptEventId id, const ScriptEventArgs&) override
    {
        if (id == SE_EXIT)
            std::ofstream(log_, std::ios::app) << "SE_EXIT\n";
        return 1;
    }

private:
    std::filesystem::path log_;
};

MainWinSetup WithLibrary(const std::filesystem::path& library)
{
    MainWinSetup setup;
    setup.identPort = 0;
    // Passed on as given, so a test can name a working library, a broken one or none.
    setup.updateLibrary = library;
    return setup;
}

TEST(UpdateLibrary, CalledAtStartMenusAndExit)
{
    TempDir dir;
    const std::filesystem::path log = std::filesystem::path(dir.Path()) / "calls.txt";
    // The library is loaded into this process, so its getenv sees the value set here.
    setenv("VELKO_UPDATE_LOG", log.c_str(), 1);
    ExitNote note(log);
    InstallScriptEventHost(&note);
    {
        // The inner scope destroys the window before the final log is checked, which brings in the
        // calls made at exit.
        TMainWin frame(WithLibrary(UPDATE_STANDIN));
        EXPECT_EQ(Calls(log), (std::vector<std::string>{"CheckUpdate(0)", "IsEnabled"}));
        EXPECT_TRUE(frame.Actions().autoUpdate->isEnabled());
        EXPECT_TRUE(frame.Actions().autoUpdate->isChecked());
        EXPECT_TRUE(frame.Actions().checkForUpdates->isEnabled());
        // Triggering the checked item turns it off, hence EnableUpdate(0) below; the other item
        // logs CheckUpdate(1), a check the user asked for.
        frame.Actions().autoUpdate->trigger();
        frame.Actions().checkForUpdates->trigger();
    }
    InstallScriptEventHost(nullptr);
    unsetenv("VELKO_UPDATE_LOG");
    // SE_EXIT must come before CleanUp, so scripts hear of the exit before the library is cleaned
    // up.
    EXPECT_EQ(Calls(log), (std::vector<std::string>{"CheckUpdate(0)", "IsEnabled", "EnableUpdate(0)",
                                                    "CheckUpdate(1)", "SE_EXIT", "CleanUp"}));
    std::istringstream first(FileText(log));
    std::string line;
    std::getline(first, line);
    const VersionInfo& version = TheVersionInfo();
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%08x %08x", (version.GetMajor() << 16) | version.GetMinor(),
                  (version.GetRelease() << 16) | version.GetBuild());
    EXPECT_EQ(line, std::string("CheckUpdate(0) Velko ") + numbers + " Software\\ZubSoftware\\Velko " + kUpdateFile +
                        " " + kHomePage + " 0");
}

TEST(UpdateLibrary, AbsentOrIncompleteDisablesTheMenuItems)
{
    TempDir dir;
    const std::filesystem::path notALibrary = std::filesystem::path(dir.Path()) / "libZubUpdate.so";
    std::ofstream(notALibrary) << "not a library";
    // In turn: a missing file, a text file under the library's name, a library without CleanUp,
    // and a bare name with no folder.
    const std::filesystem::path paths[] = {"/nonexistent/libZubUpdate.so", notALibrary, UPDATE_STANDIN_PARTIAL,
                                           "libZubUpdate.so"};
    for (const std::filesystem::path& path : paths) {
        TMainWin frame(WithLibrary(path));
        EXPECT_FALSE(frame.Actions().autoUpdate->isEnabled()) << path;
        EXPECT_FALSE(frame.Actions().autoUpdate->isChecked()) << path;
        EXPECT_FALSE(frame.Actions().checkForUpdates->isEnabled()) << path;
    }
}

}  // namespace
