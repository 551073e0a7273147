/*
 * Follows the main frame through start-up, use and closing, with a temporary home as its store. A
 * test first writes the preferences it needs with StoreFlags, then makes a frame with ShownFrame,
 * opens server windows in it and looks at what reaches the registry, the URL file, the logs or the
 * send queues. Preferences is one global object shared by the tests, which is why the fixture sets
 * it up before a frame exists and resets it at the end. Whether a file was written again is judged
 * by its inode as well as its text.
 */
#include "lists/NotifyHandler.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "session/SendQueue.h"
#include "settings/Server.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "windows/frame/StatusPanels.h"
#include "windows/frame/WindowBar.h"

#include <QDateTime>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A file that can't be opened reads as an empty string, so a test that compares two readings
// should first make sure that the file holds something.
std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file replaced by a new one of the same name normally gets another inode even when the text is
// identical, which comparing contents would miss. The result is 0 when stat fails, so two missing
// files compare equal.
ino_t Inode(const std::filesystem::path& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Reads the value back from the registry instead of asking Preferences, so it shows what was saved
// and not what is merely held in memory. A missing key and a missing value both give 0.
std::uint32_t StoredFlags()
{
    Registry registry;
    if (!registry.OpenKey(kVelkoRootKey, false))
        return 0;
    return registry.ReadInteger("Flags").value_or(0);
}

// Each test has its own store; the global preferences go back to the
// defaults afterwards.
class FrameLife : public testing::Test {
protected:
    ~FrameLife() override
    {
        TempDir empty;
        Registry none(std::filesystem::path(empty.Path()) / "registry");
        Preferences.Load(none);
    }

    // Starts from the defaults of an empty store, so nothing carries over from an earlier call,
    // and saves the result. The flags are not treated alike: the quit question keeps its default
    // unless `set` or `clear` names it, URL saving is on unless cleared, and the tray and server
    // log switches are off unless set. Other bits are ignored. Call it before ShownFrame.
    void StoreFlags(std::uint32_t set, std::uint32_t clear)
    {
        Registry none(std::filesystem::path(home.Path()) / "defaults");
        Preferences.Load(none);
        if (set & PREF_CONFIRM_QUIT)
            Preferences.SetConfirmQuit(true);
        if (clear & PREF_CONFIRM_QUIT)
            Preferences.SetConfirmQuit(false);
        Preferences.SetURLSave(!(clear & PREF_URL_SAVE));
        Preferences.SetMinimizeTray(set & PREF_MINIMIZE_TRAY);
        Preferences.SetLogServers(set & PREF_LOG_SERVERS);
        // A store without the value keeps the one of an earlier load.
        Preferences.SetURLCatcherFile((std::filesystem::path(home.Path()) / "Urls.ini").string());
        Preferences.Save();
    }

    // The frame is handed pointers to `queries` and `now`, so `now` must be declared before the
    // frame in a test, to outlive it.
    std::unique_ptr<TMainWin> ShownFrame(std::time_t* now = nullptr)
    {
        auto frame = std::make_unique<TMainWin>(QuietSetup(&queries, now));
        frame->show();
        return frame;
    }

    TempHome home;
    SilentQueries queries;
};

// Answers the next message box with the given button.
void AnswerNextMessageBox(QMessageBox::StandardButton answer)
{
    // Has to be called before the code that asks, because a modal box holds its caller in a nested
    // event loop. The timer looks every 10 ms from inside that loop and clicks once a box is up.
    // If none appears it goes on waiting and would answer a later one.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->deleteLater();
            box->button(answer)->click();
        }
    });
    timer->start(10);
}

TEST_F(FrameLife, NoToTheQuitQuestionChangesNothing)
{
    StoreFlags(PREF_CONFIRM_QUIT, 0);
    auto frame = ShownFrame();
    frame->OpenServerWindow(ServerSettings("a.example"))->parentWidget()->showMaximized();
    // Taken after the child was maximised, so there is a changed state waiting to be saved.
    // Answering No must leave it out of both the file and Preferences; answering Yes further down
    // stores it.
    const std::string before = Contents(RegistryFile());
    const ino_t inode = Inode(RegistryFile());

    AnswerNextMessageBox(QMessageBox::No);
    EXPECT_FALSE(frame->FormCloseQuery(true));
    EXPECT_EQ(Contents(RegistryFile()), before);
    EXPECT_EQ(Inode(RegistryFile()), inode);
    EXPECT_FALSE(Preferences.GetMaximizedChildren());

    AnswerNextMessageBox(QMessageBox::Yes);
    EXPECT_TRUE(frame->FormCloseQuery(true));
    EXPECT_TRUE(StoredFlags() & PREF_MAXIMIZED_CHILDREN);
}

TEST_F(FrameLife, MaximisedChildrenSavedOnlyWhenChanged)
{
    StoreFlags(0, PREF_CONFIRM_QUIT);
    auto frame = ShownFrame();
    QWidget* sub = frame->OpenServerWindow(ServerSettings("a.example"))->parentWidget();
    sub->showMaximized();

    ASSERT_TRUE(frame->FormCloseQuery(true));
    EXPECT_TRUE(StoredFlags() & PREF_MAXIMIZED_CHILDREN);
    // The second query finds the same state already stored, so the registry file must not be
    // replaced. Going back to normal is a change again and clears the flag.
    const ino_t saved = Inode(RegistryFile());
    ASSERT_TRUE(frame->FormCloseQuery(true));
    EXPECT_EQ(Inode(RegistryFile()), saved);

    sub->showNormal();
    ASSERT_TRUE(frame->FormCloseQuery(true));
    EXPECT_FALSE(StoredFlags() & PREF_MAXIMIZED_CHILDREN);
}

TEST_F(FrameLife, CaughtURLsFollowTheSaveSwitch)
{
    for (const bool save : {false, true}) {
        StoreFlags(0, save ? 0 : PREF_URL_SAVE);
        const std::filesystem::path file = ResolveDataPath(Preferences.GetURLCatcherFile());
        {
            // Plays an earlier session: a catcher of its own leaves one address in the file before
            // the frame exists.
            TURLCatcher earlier(Preferences);
            earlier.ScanLine("ann", "see http://old.example/page");
            earlier.Save(file);
        }
        const std::string before = Contents(file);
        ASSERT_NE(before.find("http://old.example/page"), std::string::npos);
        const ino_t inode = Inode(file);
        {
            // The block ends the frame's life before the file is read again, so whatever the frame
            // writes as it goes is included. With saving off the old address isn't loaded either,
            // hence the count of 0.
            auto frame = ShownFrame();
            EXPECT_EQ(frame->URLCatcher().Count(), save ? 1u : 0u) << save;
            frame->URLCatcher().ScanLine("bob", "and http://new.example/");
        }
        if (save) {
            EXPECT_NE(Contents(file).find("http://new.example/"), std::string::npos);
            EXPECT_NE(Contents(file).find("http://old.example/page"), std::string::npos);
        } else {
            EXPECT_EQ(Contents(file), before);
            EXPECT_EQ(Inode(file), inode);
        }
        std::filesystem::remove(file);
    }
}

TEST_F(FrameLife, MinimisingWithoutATrayKeepsTheFrameReachable)
{
    StoreFlags(PREF_MINIMIZE_TRAY, 0);
    auto frame = ShownFrame();
    ASSERT_TRUE(Preferences.GetMinimizeTray());
    // The test needs a platform without a system tray and stops here on a desktop that has one.
    // Hiding the frame would then leave the user no way to get it back, so it must stay an
    // ordinary minimised window.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    frame->showMinimized();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_FALSE(frame->State().IsSet(MAINWIN_TRAY_SHOWN));
    frame->RequestAttention();
    EXPECT_FALSE(frame->State().IsSet(MAINWIN_BLINKING));
    frame->AppRestore();
    EXPECT_FALSE(frame->isMinimized());
}

TEST_F(FrameLife, ShowingAgainRepeatsNothing)
{
    StoreFlags(0, 0);
    auto frame = ShownFrame();
    TServerWin* server = frame->OpenServerWindow(ServerSettings("a.example"));
    QWidget* sub = server->parentWidget();
    // Both the child and the frame are shown a second time here. Work meant for the first showing,
    // such as adding the bar button and starting to connect, must not run again.
    sub->showMinimized();
    sub->showNormal();
    frame->hide();
    frame->show();
    EXPECT_EQ(frame->TaskBar()->Buttons().size(), 1u);
    int connecting = 0;
    for (int i = 0; i < server->View()->RowCount(); ++i)
        connecting += server->View()->GetRow(i)->Text().starts_with("Connecting to a.example") ? 1 : 0;
    EXPECT_EQ(connecting, 1);
    EXPECT_EQ(frame->ChildOrder().size(), 1u);
}

TEST_F(FrameLife, LogMenuClosesAndReopensTheServerLog)
{
    StoreFlags(PREF_LOG_SERVERS, 0);
    auto frame = ShownFrame();
    TServerWin* server = frame->OpenServerWindow(ServerSettings("a.example"));
    ASSERT_TRUE(server->Log().IsOpen());
    EXPECT_TRUE(server->LogAction()->isChecked());
    const std::string opened = server->Log().GetFileName();
    // The log opened with the window and the one opened from the menu have different names, so the
    // second is a new file and its contents can be checked by themselves.
    EXPECT_NE(opened.find("a.example_a.example"), std::string::npos) << opened;

    server->LogMenuClick();
    EXPECT_FALSE(server->Log().IsOpen());
    EXPECT_FALSE(server->LogAction()->isChecked());
    EXPECT_EQ(LastRow(*server->View()), std::pair(std::string("«LOCAL»"), std::string("Log closed")));

    server->LogMenuClick();
    ASSERT_TRUE(server->Log().IsOpen());
    EXPECT_TRUE(server->LogAction()->isChecked());
    const std::string reopened = server->Log().GetFileName();
    EXPECT_NE(reopened.find("a.example_ServerStatus"), std::string::npos) << reopened;
    EXPECT_EQ(LastRow(*server->View()).second, "Opened log file \"" + reopened + "\"");
    // The menu's rows go straight into the view, not into the log.
    EXPECT_EQ(Contents(reopened).find("Opened log file"), std::string::npos);
}

TEST_F(FrameLife, ServerWindowPlacementKeptButNotItsMaximisedState)
{
    StoreFlags(0, 0);
    auto frame = ShownFrame();
    frame->resize(900, 700);
    QWidget* first = frame->OpenServerWindow(ServerSettings("a.example"))->parentWidget();
    first->setGeometry(30, 40, 400, 300);
    first->close();
    QWidget* second = frame->OpenServerWindow(ServerSettings("b.example"))->parentWidget();
    // The placement is shared by server windows whatever their host: b.example opens where
    // a.example was closed.
    EXPECT_EQ(second->geometry(), QRect(30, 40, 400, 300));

    second->showMaximized();
    second->close();
    QWidget* third = frame->OpenServerWindow(ServerSettings("c.example"))->parentWidget();
    EXPECT_FALSE(third->isMaximized());
}

TEST_F(FrameLife, NotifyPollEveryIntervalFromStartUp)
{
    StoreFlags(0, 0);
    // The frame's clock is this variable, so the test moves time by assigning to it and calls
    // TimerTimer itself instead of waiting.
    std::time_t now = 100000;
    auto frame = ShownFrame(&now);
    Preferences.GetNotify().AddNick("bob");
    TServerWin* a = frame->OpenServerWindow(ServerSettings("a.example"));
    TServerWin* b = frame->OpenServerWindow(ServerSettings("b.example"));
    TServerWin* unregistered = frame->OpenServerWindow(ServerSettings("c.example"));
    a->Connection().Notify().Registered();
    b->Connection().Notify().Registered();
    const auto queued = [](TServerWin* server) { return server->Connection().Queue().Lines().size(); };

    // The interval of 30 seconds counts from start-up at 100000. Neither the first tick nor the
    // one at 100029 may poll; the one at 100030 does, once for each registered connection.
    for (const std::time_t later : {0, 29}) {
        now = 100000 + later;
        frame->TimerTimer();
        EXPECT_EQ(queued(a), 0u) << later;
        EXPECT_EQ(queued(b), 0u) << later;
    }
    now = 100030;
    frame->TimerTimer();
    ASSERT_EQ(queued(a), 1u);
    ASSERT_EQ(queued(b), 1u);
    EXPECT_EQ(a->Connection().Queue().Lines().front(), "ISON bob");
    EXPECT_EQ(b->Connection().Queue().Lines().front(), "ISON bob");
    EXPECT_EQ(queued(unregistered), 0u);
    EXPECT_EQ(frame->StatusBar()->PanelText(4), QDateTime::fromSecsSinceEpoch(now).toString("HH:mm:ss"));
}

}  // namespace

// Activation moves a child to the front and leaves the order of the others alone. After b, a and c
// are activated in turn the order is c, a, b, with d, which was in front before, pushed to the
// end.
TEST_F(FrameLife, ActivatingAChildBringsItToTheFrontOfAllOthers)
{
    StoreFlags(0, 0);
    auto frame = ShownFrame();
    std::vector<TServerWin*> servers;
    for (const char* host : {"a.example", "b.example", "c.example", "d.example"})
        servers.push_back(frame->OpenServerWindow(ServerSettings(host)));
    ASSERT_EQ(frame->ChildOrder().front(), servers.back());

    for (TServerWin* server : {servers[1], servers[0], servers[2]}) {
        frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(server->parentWidget()));
        EXPECT_EQ(frame->ChildOrder().front(), server) << server->Connection().Server().Host;
    }
    const std::vector<TFrameChild*> expected{servers[2], servers[0], servers[1], servers[3]};
    EXPECT_EQ(frame->ChildOrder(), expected);

    // Stacking among the children is the frame's own affair.
    QMenu* menu = qobject_cast<QMdiSubWindow*>(servers[0]->parentWidget())->systemMenu();
    // Qt's own system menu for a subwindow has a checkable entry to stay on top, which would upset
    // this order, so no checkable entry may be left.
    ASSERT_NE(menu, nullptr);
    for (const QAction* action : menu->actions())
        EXPECT_FALSE(action->isCheckable()) << action->text().toStdString();
}
