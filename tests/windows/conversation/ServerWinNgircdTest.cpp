/*
 * Runs the client against an ngircd server on the local machine, from the automatic connection at
 * start to the QUIT at exit. A second, plain IRC client sits in #t beforehand and acts as witness:
 * joining and quitting count once that client receives them. The connection comes from stored
 * settings, so the server entry is saved before the forms are built.
 */
#include "platform/Registry.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/Ngircd.h"
#include "tests/support/RawIrcWatch.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "windows/frame/AppForms.h"
#include "windows/conversation/IRCEdit.h"
#include "windows/frame/RawWin.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The default of ten seconds is an upper limit for lines that must come. A check that a line stays
// away waits its whole time, so that caller passes 1500.
bool Sees(RawIrcClient& client, std::string_view needle, std::vector<std::string>& seen, int timeoutMs = 10000)
{
    return SeesWhileLooping(client, needle, seen, timeoutMs);
}

// Looks for part of a row, because the server may add more text after the words that are searched.
bool ViewHas(const TIRCList& view, std::string_view text)
{
    for (int i = 0; i < view.RowCount(); ++i)
        if (view.GetRow(i)->Text().find(text) != std::string::npos)
            return true;
    return false;
}

void StoreOneAutoConnectServer(int port)
{
    TServer root;
    root.Descr = "Default";
    auto node = std::make_unique<TServer>(ServerSettings("127.0.0.1", port));
    node->SetNicks("velkotest");
    node->Flags.Set(SRV_AUTO_CONNECT);
    node->SetChannels({"#t"});
    root.AddChild(std::move(node));
    ASSERT_TRUE(SaveServerTree(root));
    TempDir empty;
    // Nothing is stored under this path in the fresh folder, so loading from it gives the
    // preferences their defaults.
    Registry defaults(std::filesystem::path(empty.Path()) / "registry");
    Preferences.Load(defaults);
    // Nobody is there to answer a question when the test exits the frame.
    Preferences.SetConfirmQuit(false);
    Preferences.Save();
}

TEST(ServerWindowOnNgircd, ConnectsShowsTheWelcomeAndQuitsAtExit)
{
    // Comes first so that the settings are stored inside it, and so that it is destroyed after the
    // objects declared below.
    TempHome home;
    NgircdServer irc;
    ASSERT_TRUE(irc.Start());
    RawIrcClient watcher;
    ASSERT_TRUE(watcher.Connect(irc.Port()));
    ASSERT_TRUE(watcher.Register("watcher"));
    ASSERT_TRUE(watcher.Send("JOIN #t"));
    // Reply 366 ends the list of names, which proves that the watcher is in #t before the client
    // starts and will be told of its JOIN.
    ASSERT_TRUE(watcher.WaitFor("366"));
    StoreOneAutoConnectServer(irc.Port());

    MainWinSetup setup;
    setup.identPort = 0;
    setup.updateLibrary = std::filesystem::path("/nonexistent/libZubUpdate.so");
    auto forms = std::make_unique<TAppForms>(setup);
    TMainWin& frame = forms->MainWin();
    frame.show();
    TServerWin* server = frame.FindServerWin("127.0.0.1");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->windowTitle(), QStringLiteral("Status: 127.0.0.1"));

    std::vector<std::string> seen;
    // The client joins after it has been welcomed. Once the watcher sees the JOIN, the welcome row
    // can be checked without a further wait.
    ASSERT_TRUE(Sees(watcher, "JOIN :#t", seen)) << testing::PrintToString(seen) << " raw "
                                                 << testing::PrintToString(forms->RawWin().Lines());
    EXPECT_TRUE(ViewHas(*server->View(), "Welcome to the Internet Relay Network velkotest"));

    // The raw window has every received line, in order.
    const std::deque<std::string>& raw = forms->RawWin().Lines();
    // Gives the first line that contains the text, or raw.end() when there is none.
    const auto at = [&](std::string_view needle) {
        return std::find_if(raw.begin(), raw.end(),
                            [&](const std::string& line) { return line.find(needle) != std::string::npos; });
    };
    // The raw lines keep growing while the loop runs, so the search starts anew at each poll.
    // Reply 366 follows the JOIN, so the lines compared below are in by then.
    ASSERT_TRUE(WaitUntil([&] { return at(" 366 velkotest #t ") != raw.end(); }));
    ASSERT_NE(at(" 001 velkotest "), raw.end());
    ASSERT_NE(at(" 376 velkotest "), raw.end());
    ASSERT_NE(at(" JOIN :#t"), raw.end());
    // Deque iterators compare by position, so a smaller one means that the line was received
    // earlier.
    EXPECT_LT(at(" 001 "), at(" 376 "));
    EXPECT_LT(at(" 376 "), at(" JOIN :#t"));

    // Typed text stays in the window.
    server->Input()->setText(QStringLiteral("hello everybody"));
    server->Input()->Submit(false);
    EXPECT_EQ(server->View()->GetRow(server->View()->RowCount() - 1)->Text(), "You cannot talk in this window!");
    EXPECT_FALSE(Sees(watcher, "hello everybody", seen, 1500));

    frame.Exit(true);
    ASSERT_TRUE(WaitUntil([&] { return !frame.isVisible(); }));
    // The frame, the server window and the raw lines belong to the forms, so none of them may be
    // used after this.
    forms.reset();
    EXPECT_TRUE(Sees(watcher, "QUIT :", seen));
    // The QUIT is the last line gathered; its prefix shows that it came from the client under
    // test.
    EXPECT_NE(seen.back().find(":velkotest!"), std::string::npos);

    TempDir empty;
    Registry defaults(std::filesystem::path(empty.Path()) / "registry");
    // The preferences are shared by the whole process, so later tests get the defaults back.
    Preferences.Load(defaults);
}

}  // namespace
