// A frame with the list windows registered, on the real store of a
// temporary home, with the preferences at their defaults for each test.
#pragma once

#include "settings/Prefs.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "tests/windows/Typing.h"
#include "windows/conversation/ChanWinDialogs.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/ToolWindows.h"
#include "windows/lists/ToolWindowSetup.h"

#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>

// Closed windows free themselves once the event loop runs again, as it
// does between two commands of the user; tests have no loop of their own.
inline void FreeClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A server window of the frame connecting to the test server as velkotest.
inline TServerWin* OpenOnTestServer(TMainWin& frame, int port, std::vector<std::string> channels = {})
{
    TServer settings = ServerSettings("127.0.0.1", port);
    settings.SetNicks("velkotest");
    settings.SetChannels(std::move(channels));
    return frame.OpenServerWindow(settings);
}

// The registrations of start-up, made before the frame and undone after it.
struct RegisteredToolWindows {
    RegisteredToolWindows()
    {
        RegisterConversationWindows();
        RegisterToolWindows();
    }
    ~RegisteredToolWindows()
    {
        RegisteredWindows() = {};
        RegisteredChannelDialogs().editFavourite = {};
    }
};

// The preferences at their defaults while it lives.
class DefaultPreferences {
public:
    DefaultPreferences()
    {
        saved_.Assign(Preferences);
        const TPrefs defaults;
        Preferences.Assign(defaults);
    }
    ~DefaultPreferences() { Preferences.Assign(saved_); }

private:
    TPrefs saved_;
};

class ListsFixture : public testing::Test {
protected:
    explicit ListsFixture(MainWinSetup setup) : frame(std::move(setup))
    {
        frame.resize(900, 600);
        frame.show();
    }
    ListsFixture() : ListsFixture(QuietSetup(&queries)) {}

    ~ListsFixture() override { frame.DestroyServerWindows(); }

    TempHome home;
    DefaultPreferences preferences;
    RegisteredToolWindows registered;
    SilentQueries queries;
    TMainWin frame;
};
