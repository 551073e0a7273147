// The engine starts when script code first has to run. A start with no
// enabled script leaves it unstarted, and so do the events raised meanwhile,
// a reload that finds no script enabled and the timer's flush; an enabled
// script at start, the console's code, /CALL and a reload that finds a script
// enabled start it, and from then on handlers, SE_EXIT and the shutdown
// functions run as ever. The engine starts once per process, so each case
// runs in a process of its own.
#include "lists/ScriptsMgr.h"
#include "scripting/VelkoScript.h"
#include "session/seams/ScriptEvents.h"
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "windows/ScriptBridgeCalls.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/MainWin.h"
#include "windows/scripting/ScriptingWin.h"
#include "windows/scripting/ScriptingWindows.h"
#include "windows/view/IRCList.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

void SetScripts(const std::string& file, bool enabled)
{
    Preferences.GetScripts().Clear();
    auto entry = std::make_unique<TScript>();
    entry->File = file;
    entry->Enabled = enabled;
    Preferences.GetScripts().Add(std::move(entry));
}

bool ConsoleShows(TMainWin& frame, const std::string& line)
{
    frame.TimerTimer();
    auto* console = qobject_cast<TScriptingWin*>(frame.EnsureScriptingWin());
    for (int i = 0; console && i < console->View()->RowCount(); ++i)
        if (console->View()->GetRow(i)->Text() == line)
            return true;
    return false;
}

bool EngineStarted()
{
    return ScriptHost() && ScriptHost()->EngineStarted();
}

struct Case {
    const char* name;
    bool enabledAtStart;
    // Runs script code that prints "ran" (or loads the script, which prints
    // "loaded").
    void (*run)(TMainWin& frame, TServerWin& server, const std::string& script);
    const char* printed;
};

// What did not hold, one line each.
std::string RunCase(const Case& c)
{
    const TempHome home;
    const std::string script = home.Path() + "/hello.vphp";
    std::ofstream(script) << "<?php echo \"loaded\\n\";";
    SetScripts(script, c.enabledAtStart);
    Preferences.Save();
    Preferences.GetScripts().Clear();

    RegisterConversationWindows();
    RegisterScriptingWindows();
    InstallScriptBridge();
    // The frame makes the bridge of the program, as at a real start.
    DestroyScriptHost();
    SilentQueries queries;
    auto frame = std::make_unique<TMainWin>(QuietSetup(&queries));
    std::string faults;
    const auto expect = [&faults](bool holds, const std::string& what) {
        if (!holds)
            faults += what + "\n";
    };
    frame->show();
    TServerWin* server = frame->OpenServerWindow(ServerSettings("irc.example"));
    expect(ScriptHost() != nullptr, "the frame made the bridge");
    expect(EngineStarted() == c.enabledAtStart, "started at start exactly when a script is enabled");
    expect(FireScriptEvent(SE_APPACTIVE) == 1 && FireScriptEvent(SE_RAW, &server->Link(), "PING :x") == 1,
           "events answer 1");
    if (!c.enabledAtStart) {
        RunScriptBridgeCall(InstalledScriptBridgeCalls().ReloadScripts);
        frame->TimerTimer();
        expect(!EngineStarted(), "unstarted after events, a reload with no script enabled and the flush");
    }
    c.run(*frame, *server, script);
    expect(EngineStarted() && ScriptHost()->IsRunning(), "started after the code");
    expect(ConsoleShows(*frame, c.printed), std::string("the console shows ") + c.printed);
    // Its handlers run once it has started, SE_EXIT's and the shutdown
    // functions at the exit too.
    const std::string notes = home.Path() + "/notes";
    ScriptHost()->RunScriptCode("RegisterEvent(function () { echo \"active\\n\"; return 1; }, SE_APPACTIVE);"
                                "RegisterEvent(function () { file_put_contents('" + notes + "', 'exit'); }, SE_EXIT);"
                                "register_shutdown_function(function () { file_put_contents('" + notes
                                + "', ' shut down', FILE_APPEND); });");
    FireScriptEvent(SE_APPACTIVE);
    expect(ConsoleShows(*frame, "active"), "a handler runs");
    frame.reset();
    expect(ScriptHost() == nullptr, "the bridge went with the frame");
    std::ifstream in(notes);
    const std::string noted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    expect(noted == "exit shut down", "SE_EXIT and the shutdown function ran at the exit: " + noted);
    return faults;
}

[[noreturn]] void ExitWith(const std::string& faults)
{
    std::fputs(faults.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(faults.empty() ? 0 : 1);
}

void Nothing(TMainWin&, TServerWin&, const std::string&) {}

void ConsoleExecute(TMainWin& frame, TServerWin&, const std::string&)
{
    frame.Actions().scriptingConsole->trigger();
    auto* console = qobject_cast<TScriptingWin*>(frame.EnsureScriptingWin());
    if (!console)
        return;
    console->Code()->setPlainText(QStringLiteral("echo \"ran\\n\";"));
    console->ExecuteButton()->click();
}

void TypedCall(TMainWin&, TServerWin& server, const std::string&)
{
    QTest::keyClicks(server.Input(), QStringLiteral("/CALL echo \"ran\\n\";"));
    QTest::keyClick(server.Input(), Qt::Key_Return);
}

void ReloadWithTheScriptEnabled(TMainWin&, TServerWin&, const std::string& script)
{
    SetScripts(script, true);
    RunScriptBridgeCall(InstalledScriptBridgeCalls().ReloadScripts);
}

TEST(EngineStart, StartsWithTheFirstCodeToRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case cases[] = {
        {"an enabled script at start", true, Nothing, "loaded"},
        {"the console's Execute", false, ConsoleExecute, "ran"},
        {"/CALL typed in a server window", false, TypedCall, "ran"},
        {"the options dialog's OK with a script enabled", false, ReloadWithTheScriptEnabled, "loaded"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(ExitWith(RunCase(c)), testing::ExitedWithCode(0), "") << c.name;
}

}  // namespace
