/*
 * Drives the server dialog against two running ngircd instances and checks the outcome on the wire
 * as well as in the widgets. A tree with one node is stored first, the dialog connects from it,
 * and a separate raw client asks the server with WHOIS whether the expected nick is there. The
 * same server window is then switched to a cloned node with the second port, and a second raw
 * client repeats the question there.
 */
#include "tests/support/BoundedWait.h"

#include "settings/Server.h"
#include "tests/support/Ngircd.h"
#include "tests/support/RawIrcWatch.h"
#include "tests/support/TempHome.h"
#include "tests/windows/FrameTestSupport.h"
#include "tests/windows/Typing.h"
#include "windows/conversation/ServerWin.h"
#include "windows/servers/ServersWin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The ASSERT leaves just this helper when saving fails; the calling test goes on and fails later
// at the missing node.
void StoreServer(const std::string& descr, int port, const std::string& nicks)
{
    TServer root;
    root.ApplyRootDefaults();
    auto node = std::make_unique<TServer>(ServerSettings("127.0.0.1", port));
    node->Descr = descr;
    node->SetNicks(nicks);
    root.AddChild(std::move(node));
    ASSERT_TRUE(SaveServerTree(root));
}

QTreeWidgetItem* Child(const TServersWin& dialog, int i)
{
    return dialog.Tree()->topLevelItem(0)->child(i);
}

}  // namespace

TEST(ServersWinOnNgircd, ConnectRegistersWithTheNodesNickAndSwitchMovesTheWindow)
{
    TempHome home;
    NgircdServer first;
    NgircdServer second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    StoreServer("First", first.Port(), "nodenick, othernick");

    SilentQueries queries;
    TMainWin frame(QuietSetup(&queries));
    frame.show();
    TServersWin dialog(frame);
    frame.SetForms(nullptr, nullptr, &dialog);
    frame.Actions().connect->trigger();
    ASSERT_TRUE(dialog.isVisible());
    dialog.Tree()->setCurrentItem(Child(dialog, 0));
    dialog.ConnectClick();
    EXPECT_FALSE(dialog.isVisible());

    RawIrcClient watcher;
    ASSERT_TRUE(watcher.SignOn(first.Port(), "watcher"));
    std::vector<std::string> seen;
    // Registration runs in the background, so WHOIS is sent again until the 311 reply (user found)
    // arrives or the whole wait runs out.
    ASSERT_TRUE(WaitUntil(
        [&] {
            watcher.Send("WHOIS nodenick");
            return SeesWhileLooping(watcher, " 311 watcher nodenick ", seen, 500);
        },
        10000))
        << testing::PrintToString(seen);

    // Switch: the active window goes to the second server.
    TServerWin* server = frame.FindServerWin("127.0.0.1");
    ASSERT_NE(server, nullptr);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // The connect action takes the active host from the window in front, so the server window must
    // be active before the trigger.
    Activate(server);
    frame.Actions().connect->trigger();
    EXPECT_EQ(dialog.ActiveServer(), "127.0.0.1");
    dialog.Tree()->setCurrentItem(Child(dialog, 0));
    dialog.ServerCloneClick();
    // Where the copy lands depends on the sort order, so it is found by its text. Both nodes share
    // the host; the port typed next is what tells them apart.
    dialog.Tree()->setCurrentItem(Child(dialog, 0)->text(0).startsWith(QStringLiteral("Copy")) ? Child(dialog, 0)
                                                                                             : Child(dialog, 1));
    Type(dialog.Page().port, QString::number(second.Port()));
    ASSERT_TRUE(dialog.SwitchButton()->isEnabled());
    dialog.SwitchClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(server->Connection().Server().Port, std::to_string(second.Port()));

    // A server change goes on with the next nick of the list.
    RawIrcClient other;
    ASSERT_TRUE(other.SignOn(second.Port(), "other"));
    seen.clear();
    EXPECT_TRUE(WaitUntil(
        [&] {
            other.Send("WHOIS othernick");
            return SeesWhileLooping(other, " 311 other othernick ", seen, 500);
        },
        10000))
        << testing::PrintToString(seen);
    frame.DestroyServerWindows();
}
