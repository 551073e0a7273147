#include "app/CommandLine.h"
#include "irc/IrcEvent.h"
#include "platform/Registry.h"
#include "platform/sound/SoundPlayer.h"
#include "settings/LinkGate.h"
#include "settings/Logger.h"
#include "windows/frame/AppForms.h"
#include "windows/conversation/BufferSearchWin.h"
#include "windows/conversation/ChanPropWin.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/frame/CrashCatcher.h"
#include "windows/frame/DisplayLoss.h"
#include "windows/frame/ExitSignals.h"
#include "scripting/VelkoScript.h"
#include "windows/view/LinkDesktopQt.h"
#include "windows/frame/MainWin.h"
#include "windows/frame/VelkoApplication.h"
#include "windows/dcc/DccWindows.h"
#include "windows/lists/ToolWindowSetup.h"
#include "windows/scripting/ScriptingWindows.h"

#include <QMessageBox>

#include <csignal>
#include <exception>
#include <memory>

namespace {

// A damaged store set aside at start: told in the first window, or in a
// message box when no window is open yet.
void TellAboutTheStore(TMainWin& frame, const std::string& notice)
{
    if (frame.ActiveChild()) {
        frame.PrintInActiveWindow(std::nullopt, notice, EvError);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, VelkoApplication::applicationName(),
                                QString::fromStdString(notice), QMessageBox::Ok, &frame);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// The forms go in their order (the server windows first, with their QUIT
// and their logs' closing lines; the frame last, with the scripts' exit),
// then the store's last commit, bounded after an exit signal. Each step is
// marked for the last resort's word on what it cut.
void EndTheRun(std::unique_ptr<TAppForms>& forms, ExitSignals& exitSignals)
{
    if (forms)
        forms->MainWin().DestroyServerWindows();
    MarkExitStepDone(ExitStep::QuitAndLogs);
    forms.reset();
    MarkExitStepDone(ExitStep::Scripts);
    // With the placements the closing windows left for the next pass.
    CommitStoreAtExit(exitSignals.StoreDeadline());
    MarkExitStepDone(ExitStep::Store);
    exitSignals.Finish();
    SetStoreErrorReporter({});
    SetLogErrorReporter({});
    InstallLinkDesktop(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv))
        return *answered;
    HandOverToCatcher(argc, argv);

    VelkoApplication app(argc, argv);
    VelkoApplication::setDesktopFileName(QStringLiteral(VELKO_APP_ID));
    LinkDesktopQt linkDesktop;
    InstallLinkDesktop(&linkDesktop);
    DefaultSoundPlayer().SetBeep([] { QApplication::beep(); });
    RegisterConversationWindows();
    RegisterChannelProperties();
    RegisterBufferSearch();
    RegisterScriptingWindows();
    RegisterToolWindows();
    RegisterDccWindows();
    // The script engine, started when script code first runs, wraps the
    // signal handlers it finds: the exit signals' are installed before the
    // forms.
    InstallScriptBridge();
    // A write whose reader is gone (stderr into a closed pipe) fails with
    // EPIPE rather than ending the program, with the engine started or not.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<TAppForms> forms;
    // Settings that cannot be saved, a log that cannot be written: an Error
    // line where the user looks.
    const auto toUser = [&forms](const std::string& text) {
        if (!forms || !forms->MainWin().PrintInTopWindow(text, EvError))
            qWarning("%s", text.c_str());
    };
    SetStoreErrorReporter(toUser);
    SetLogErrorReporter(toUser);
    // A signal is read in the event loop, when the forms exist; script code
    // that keeps the loop waiting is ended first. Caught from here on, so
    // that one sent while the store is prepared does not kill the program.
    ExitSignals exitSignals(
        [&forms] {
            if (forms)
                forms->MainWin().Exit(false);
        },
        InterruptScriptsForExit);
    const std::optional<std::string> storeNotice = PrepareRegistryStore();
    try {
        forms = std::make_unique<TAppForms>();
    } catch (const std::exception& error) {
        VelkoApplication::ShowException(error);
        InstallLinkDesktop(nullptr);
        return 0;
    }
    // Qt ends the process right after it tells; until then the exit runs
    // as after a signal, without the event loop.
    OnDisplayLost([&forms, &exitSignals] {
        exitSignals.BeginBoundedExit();
        if (forms)
            forms->MainWin().CloseWithoutTheDisplay();
        EndTheRun(forms, exitSignals);
    });
    forms->MainWin().show();
    forms->MainWin().activateWindow();
    if (storeNotice)
        TellAboutTheStore(forms->MainWin(), *storeNotice);
    VelkoApplication::exec();
    OnDisplayLost({});
    EndTheRun(forms, exitSignals);
    return 0;
}
