// Windows opened by others wait hidden behind the active child, with their
// button on the bar, until the user brings them forward or arranges the
// children; a query window makes its tool bar and input line only then.
#include "tests/windows/ConversationTestSupport.h"

#include "session/IRCSession.h"
#include "windows/MySpeedButton.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>

namespace {

QMdiSubWindow* SubOf(QWidget* child)
{
    return qobject_cast<QMdiSubWindow*>(child->parentWidget());
}

class WaitingChildren : public ConversationFixture {
public:
    WaitingChildren()
    {
        chan = Join("#a", "me bob");
        QApplication::setActiveWindow(&frame);
        Activate(chan);
        Feed(":dave!d@h.example PRIVMSG me :hi there");
        query = Query("dave");
    }

    TChanWin* chan = nullptr;
    TQueryWin* query = nullptr;
};

TEST_F(WaitingChildren, AMessageOpensAHiddenWindowWithoutControls)
{
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(SubOf(query)->isHidden());
    EXPECT_EQ(query->findChild<QToolBar*>(), nullptr) << "nothing of it is seen yet";
    EXPECT_EQ(query->findChild<TIRCEdit*>(), nullptr);
    ASSERT_NE(query->WindowButton(), nullptr);
    EXPECT_EQ(query->View()->RowCount(), 1) << "the message is in its view";
}

TEST_F(WaitingChildren, EveryWayForwardShowsIt)
{
    const struct {
        const char* way;
        std::function<void(TMainWin&, TQueryWin&)> bringForward;
        bool activated;
    } cases[] = {
        {"its button", [](TMainWin& f, TQueryWin& q) { f.WindowButtonClick(q.WindowButton()); }, true},
        {"Ctrl+Tab",
         [](TMainWin& f, TQueryWin& q) {
             for (int i = 0; i < 10 && f.ActiveChild() != &q; ++i)
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
         },
         true},
        {"/query",
         [](TMainWin&, TQueryWin& q) {
             q.ServerWindow()->Connection().ExecuteCommand(nullptr, "QUERY " + q.Session().Peer());
         },
         true},
        {"cascade", [](TMainWin& f, TQueryWin&) { f.Actions().cascade->trigger(); }, false},
        {"tile", [](TMainWin& f, TQueryWin&) { f.Actions().tile->trigger(); }, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        const std::string nick = "erin" + std::to_string(++round);
        Feed(":" + nick + "!e@h.example PRIVMSG me :hello");
        TQueryWin* waiting = Query(nick);
        ASSERT_NE(waiting, nullptr) << c.way;
        ASSERT_TRUE(SubOf(waiting)->isHidden()) << c.way;
        Activate(chan);
        chan->Input()->setFocus();
        c.bringForward(frame, *waiting);
        EXPECT_FALSE(SubOf(waiting)->isHidden()) << c.way;
        EXPECT_EQ(frame.ActiveChild() == waiting, c.activated) << c.way;
        if (c.activated) {
            ASSERT_NE(waiting->findChild<TIRCEdit*>(), nullptr) << c.way;
            EXPECT_TRUE(waiting->findChild<TIRCEdit*>()->isVisible()) << c.way << ": the controls are made as it shows";
            EXPECT_TRUE(waiting->findChild<QToolBar*>()->isVisible()) << c.way;
        }
        SubOf(waiting)->close();
        QApplication::processEvents();
    }
}

TEST_F(WaitingChildren, UnderAMaximisedChildItComesForwardMaximised)
{
    SubOf(chan)->showMaximized();
    Feed(":erin!e@h.example PRIVMSG me :hello");
    TQueryWin* waiting = Query("erin");
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(SubOf(waiting)->isHidden());
    EXPECT_TRUE(SubOf(chan)->isMaximized());
    frame.WindowButtonClick(waiting->WindowButton());
    EXPECT_EQ(frame.ActiveChild(), waiting);
    EXPECT_TRUE(SubOf(waiting)->isMaximized());
}

TEST_F(WaitingChildren, TheNewestTakesThePlaceOfTheLastShownChild)
{
    Feed(":erin!e@h.example PRIVMSG me :hello");
    TQueryWin* newest = Query("erin");
    ASSERT_TRUE(newest && query);
    // Under the channel, in front of the server window.
    SubOf(chan)->close();
    for (int i = 0; i < 5 && frame.ActiveChild() != newest; ++i)
        QApplication::processEvents();
    EXPECT_EQ(frame.ActiveChild(), newest);
    EXPECT_FALSE(SubOf(newest)->isHidden());
    EXPECT_TRUE(SubOf(query)->isHidden()) << "one at a time";
}

TEST_F(WaitingChildren, StateFromBeforeTheControlsReachesThem)
{
    Preferences.SetLogQueries(true);
    Feed(":erin!e@h.example PRIVMSG me :hello");
    TQueryWin* logged = Query("erin");
    ASSERT_NE(logged, nullptr);
    EXPECT_TRUE(logged->Log().IsOpen()) << "logging starts with the window, seen or not";
    logged->DccButtonChanged(true);
    ASSERT_EQ(logged->findChild<QToolBar*>(), nullptr);
    EXPECT_TRUE(logged->LogButton()->isChecked());
    EXPECT_TRUE(logged->DccChatButton()->isChecked());
    logged->Log().Close();
}

TEST_F(WaitingChildren, OneCloseShortcutServesEveryChild)
{
    QMenu* menu = SubOf(chan)->systemMenu();
    ASSERT_NE(menu, nullptr);
    const QString keys = QKeySequence(QKeySequence::Close).toString(QKeySequence::NativeText);
    bool shown = false;
    for (const QAction* action : menu->actions()) {
        EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
        shown = shown || (!keys.isEmpty() && action->text().endsWith(QLatin1Char('\t') + keys.section(QLatin1String(", "), 0, 0)));
    }
    EXPECT_TRUE(shown) << "the Close entry still shows its keys";

    chan->Input()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Query("dave"), query);
    EXPECT_TRUE(server->Conversations().size() == 1) << "Ctrl+F4 closed the channel window";
}

}  // namespace
