#include "irc/IrcEvent.h"
#include "platform/Registry.h"
#include "platform/sound/SoundPlayer.h"
#include "settings/LinkGate.h"
#include "windows/frame/AppForms.h"
#include "windows/conversation/BufferSearchWin.h"
#include "windows/conversation/ChanPropWin.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/frame/CrashCatcher.h"
#include "windows/frame/ExitSignals.h"
#include "scripting/VelkoScript.h"
#include "windows/view/LinkDesktopQt.h"
#include "windows/frame/MainWin.h"
#include "windows/frame/VelkoApplication.h"
#include "windows/dcc/DccWindows.h"
#include "windows/lists/ToolWindowSetup.h"
#include "windows/scripting/ScriptingWindows.h"

#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    HandOverToCatcher(argc, argv);

    VelkoApplication app(argc, argv);
    LinkDesktopQt linkDesktop;
    InstallLinkDesktop(&linkDesktop);
    DefaultSoundPlayer().SetBeep([] { QApplication::beep(); });
    RegisterConversationWindows();
    RegisterChannelProperties();
    RegisterBufferSearch();
    RegisterScriptingWindows();
    RegisterToolWindows();
    RegisterDccWindows();
    // The frame starts the engine, which wraps the signal handlers it finds:
    // the exit signals' are installed before the forms.
    InstallScriptBridge();

    std::unique_ptr<TAppForms> forms;
    // A store another instance keeps locked: an Error line where the user looks.
    SetStoreErrorReporter([&forms](const std::string& text) {
        if (forms && forms->MainWin().ActiveChild())
            forms->MainWin().PrintInActiveWindow(std::nullopt, text, EvError);
        else
            qWarning("%s", text.c_str());
    });
    // A signal is read in the event loop, when the forms exist; script code
    // that keeps the loop waiting is ended first.
    const ExitSignals exitSignals(
        [&forms] {
            if (forms)
                forms->MainWin().Exit(false);
        },
        InterruptScriptsForExit);
    try {
        forms = std::make_unique<TAppForms>();
    } catch (const std::exception& error) {
        VelkoApplication::ShowException(error);
        InstallLinkDesktop(nullptr);
        return 0;
    }
    forms->MainWin().show();
    forms->MainWin().activateWindow();
    VelkoApplication::exec();
    forms.reset();
    // The placements the closing windows left for the next pass.
    CommitWaitingStoreWrites();
    SetStoreErrorReporter({});
    InstallLinkDesktop(nullptr);
    return 0;
}
