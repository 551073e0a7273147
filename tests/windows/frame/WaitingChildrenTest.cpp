// Windows opened by others wait hidden behind the active child, with their
// button on the bar, until the user brings them forward or arranges the
// children; a query window makes its tool bar and input line only then.
// Channel windows that open while the server is still sending wait the
// same way, and the newest of them comes forward once it pauses.
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows/LoopbackServer.h"

#include "session/IRCSession.h"
#include "tests/support/BoundedWait.h"
#include "windows/MySpeedButton.h"
#include "windows/conversation/IRCTopic.h"
#include "windows/conversation/ModeStrip.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>


namespace {

// Gives null when the child has no parent or its parent is not a sub-window, which is how Waits
// recognises a child outside the area. The child itself must not be null.
QMdiSubWindow* SubOf(QWidget* child)
{
    return qobject_cast<QMdiSubWindow*>(child->parentWidget());
}

class WaitingChildren : public ConversationFixture {
public:
    // The order matters: #a is made the active child before dave writes, so that his query has a
    // window to wait behind. The tests start from one shown channel and one waiting query.
    WaitingChildren()
    {
        chan = Join("#a", "me bob");
        QApplication::setActiveWindow(&frame);
        Activate(chan);
        Feed(":dave!d@h.example PRIVMSG me :hi there");
        query = Query("dave");
    }

    // Outside the area, without a sub-window yet.
    bool Waits(TFrameChild* child) const { return frame.IsWaiting(*child) && !SubOf(child); }
    // isHidden looks at the sub-window's own state, so the answer does not depend on whether the
    // frame around it is visible.
    static bool Shown(QWidget* child) { return SubOf(child) && !SubOf(child)->isHidden(); }

    // A server window that signs on to the link, which replays kReplayed
    // channels joined and answers its PING.
    TServerWin* ReplayBurst(LoopbackServer& link);
    // The channels are named #r0 to #r29, and the test of mode queries names #r29 as the newest,
    // so a change here has to be made there too.
    static constexpr int kReplayed = 30;

    TChanWin* chan = nullptr;
    TQueryWin* query = nullptr;
};

TEST_F(WaitingChildren, AMessageOpensAHiddenWindowWithoutControls)
{
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(Waits(query));
    EXPECT_EQ(query->findChild<QToolBar*>(), nullptr) << "nothing of it is seen yet";
    EXPECT_EQ(query->findChild<TIRCEdit*>(), nullptr);
    // The button exists before the tool bar and input line do, since it is one of the ways to
    // bring the window forward.
    ASSERT_NE(query->WindowButton(), nullptr);
    EXPECT_EQ(query->View()->RowCount(), 1) << "the message is in its view";
}

TEST_F(WaitingChildren, EveryWayForwardShowsIt)
{
    // Every way must show the window, but cascade and tile only arrange it and leave another child
    // active. The controls are therefore checked just for the ways marked as activating.
    const struct {
        const char* way;
        std::function<void(TMainWin&, TQueryWin&)> bringForward;
        bool activated;
    } cases[] = {
        {"its button", [](TMainWin& f, TQueryWin& q) { f.WindowButtonClick(q.WindowButton()); }, true},
        {"Ctrl+Tab",
         [](TMainWin& f, TQueryWin& q) {
             // Other windows may come before this one in bar order, so it steps until the query is
             // active, ten times at most. The focus widget is read anew for each key because
             // activation moves the focus.
             for (int i = 0; i < 10 && f.ActiveChild() != &q; ++i)
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
         },
         true},
        {"/query",
         [](TMainWin&, TQueryWin& q) {
             // The query is already open, so the command has to bring this very window forward.
             q.ServerWindow()->Connection().ExecuteCommand(nullptr, "QUERY " + q.Session().Peer());
         },
         true},
        {"cascade", [](TMainWin& f, TQueryWin&) { f.Actions().cascade->trigger(); }, false},
        {"tile", [](TMainWin& f, TQueryWin&) { f.Actions().tile->trigger(); }, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        // A new nick for each way gives a window that has never been shown; one already brought
        // forward could not test the wait.
        const std::string nick = "erin" + std::to_string(++round);
        Feed(":" + nick + "!e@h.example PRIVMSG me :hello");
        TQueryWin* waiting = Query(nick);
        ASSERT_NE(waiting, nullptr) << c.way;
        ASSERT_TRUE(Waits(waiting)) << c.way;
        // The previous round left the focus elsewhere. Each way has to start from the channel,
        // with the focus in its input line, where the Ctrl+Tab keys are sent.
        Activate(chan);
        chan->Input()->setFocus();
        c.bringForward(frame, *waiting);
        EXPECT_TRUE(Shown(waiting)) << c.way;
        EXPECT_EQ(frame.ActiveChild() == waiting, c.activated) << c.way;
        if (c.activated) {
            ASSERT_NE(waiting->findChild<TIRCEdit*>(), nullptr) << c.way;
            EXPECT_TRUE(waiting->findChild<TIRCEdit*>()->isVisible()) << c.way << ": the controls are made as it shows";
            EXPECT_TRUE(waiting->findChild<QToolBar*>()->isVisible()) << c.way;
        }
        // Closed again so that the next round does not begin with this window in the frame.
        SubOf(waiting)->close();
        QApplication::processEvents();
    }
}

TEST_F(WaitingChildren, UnderAMaximisedChildItComesForwardMaximised)
{
    // The message must not take the maximised state from the channel; the state passes to the
    // query only once it is brought forward.
    SubOf(chan)->showMaximized();
    Feed(":erin!e@h.example PRIVMSG me :hello");
    TQueryWin* waiting = Query("erin");
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(Waits(waiting));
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
    // The replacement may come through queued events, so a few passes are allowed. The loop is
    // bounded so that a window that never comes fails the test instead of hanging it.
    for (int i = 0; i < 5 && frame.ActiveChild() != newest; ++i)
        QApplication::processEvents();
    EXPECT_EQ(frame.ActiveChild(), newest);
    EXPECT_TRUE(Shown(newest));
    EXPECT_TRUE(Waits(query)) << "one at a time";
}

TEST_F(WaitingChildren, StateFromBeforeTheControlsReachesThem)
{
    Preferences.SetLogQueries(true);
    Feed(":erin!e@h.example PRIVMSG me :hello");
    TQueryWin* logged = Query("erin");
    ASSERT_NE(logged, nullptr);
    EXPECT_TRUE(logged->Log().IsOpen()) << "logging starts with the window, seen or not";
    // The DCC state, like the open log, is set while there is no tool bar. The buttons asked for
    // below must show both as checked although they were not there to hear of the changes.
    logged->DccButtonChanged(true);
    ASSERT_EQ(logged->findChild<QToolBar*>(), nullptr);
    EXPECT_TRUE(logged->LogButton()->isChecked());
    EXPECT_TRUE(logged->DccChatButton()->isChecked());
    logged->Log().Close();
}

TEST_F(WaitingChildren, OneCloseShortcutServesEveryChild)
{
    // If every sub-window's Close entry held the same shortcut, Qt would find the key ambiguous
    // and trigger none of them. The entries must therefore carry no shortcut, while their text
    // still names the keys.
    QMenu* menu = SubOf(chan)->systemMenu();
    ASSERT_NE(menu, nullptr);
    const QString keys = QKeySequence(QKeySequence::Close).toString(QKeySequence::NativeText);
    bool shown = false;
    for (const QAction* action : menu->actions()) {
        EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
        // Menu text holds the key names after a tab. Only the part before the first ", " is
        // compared, so a sequence of several chords is matched by its first.
        shown = shown || (!keys.isEmpty() && action->text().endsWith(QLatin1Char('\t') + keys.section(QLatin1String(", "), 0, 0)));
    }
    EXPECT_TRUE(shown) << "the Close entry still shows its keys";

    chan->Input()->setFocus();
    // The key goes to the channel's input line, and only the channel may close; dave's query must
    // still be there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Query("dave"), query);
    EXPECT_TRUE(server->Conversations().size() == 1) << "Ctrl+F4 closed the channel window";
}

// Finds a channel window by its exact name. Query windows fail the cast and are passed over, and
// the result is null when no channel matches, so callers can poll with it until the window opens.
TConversationWin* ConversationNamed(TServerWin& server, const std::string& channel)
{
    for (TConversationWin* window : server.Conversations())
        if (auto* chan = qobject_cast<TChanWin*>(window); chan && chan->Channel() == channel)
            return window;
    return nullptr;
}

// Builds what a server sends for one joined channel: the join, the topic, the names, the end of
// the names and a mode change. The names are tester as operator and 40 others, for channel 0 m0x0
// to m0x39, which makes the 41 users and one operator checked later.
std::string Replayed(int channel)
{
    const std::string name = "#r" + std::to_string(channel);
    std::string bytes = ":tester!t@h JOIN " + name + "\r\n:srv 332 tester " + name + " :topic of " + name +
                        "\r\n:srv 353 tester = " + name + " :@tester";
    for (int member = 0; member < 40; ++member)
        bytes += " m" + std::to_string(channel) + "x" + std::to_string(member);
    return bytes + "\r\n:srv 366 tester " + name + " :End of NAMES list\r\n:op!o@h MODE " + name + " +nt\r\n";
}

TServerWin* WaitingChildren::ReplayBurst(LoopbackServer& link)
{
    TServerWin* replayed = frame.OpenServerWindow(ServerSettings("127.0.0.1", link.Port()));
    // These are EXPECTs because a gtest ASSERT cannot be used in a function that returns a value.
    // Callers check HasFailure before they rely on the window. Nothing is sent until the client's
    // USER line has arrived.
    EXPECT_TRUE(link.WaitFor("USER "));
    std::string burst = ":srv 001 tester :Welcome\r\n:srv 004 tester srv v1 iw imnpst\r\n";
    for (int i = 0; i < kReplayed; ++i)
        burst += Replayed(i);
    // The PING ends the burst, so the PONG tells that the client has read as far as the last
    // channel.
    EXPECT_TRUE(link.Send(burst + "PING :replayed\r\n"));
    EXPECT_TRUE(link.WaitFor("PONG"));
    return replayed;
}

TEST_F(WaitingChildren, ChannelsJoinedWhileTheServerSendsWaitAndTheNewestComesForward)
{
    LoopbackServer link;
    TServerWin* replayed = ReplayBurst(link);
    ASSERT_FALSE(HasFailure());

    std::vector<TChanWin*> channels;
    for (TConversationWin* window : replayed->Conversations())
        if (auto* chan = qobject_cast<TChanWin*>(window))
            channels.push_back(chan);
    ASSERT_EQ(channels.size(), static_cast<std::size_t>(kReplayed));
    // The conversations are listed in the order they opened, so the last is #r29 and the first is
    // #r0.
    TChanWin* newest = channels.back();
    ASSERT_TRUE(WaitUntil([&] { return frame.ActiveChild() == newest; }));
    int waiting = 0;
    for (TChanWin* chan : channels) {
        ASSERT_NE(chan->WindowButton(), nullptr) << chan->Channel();
        if (chan == newest)
            continue;
        EXPECT_TRUE(Waits(chan)) << chan->Channel();
        // Counts the waiting channels without an input line; it has to be all but the newest, 29
        // of 30.
        waiting += chan->findChild<TIRCEdit*>() == nullptr ? 1 : 0;
    }
    EXPECT_EQ(waiting, kReplayed - 1) << "no controls are made for a window nobody has seen";

    // What the server told while it waited is there when it comes forward.
    TChanWin* first = channels.front();
    frame.WindowButtonClick(first->WindowButton());
    EXPECT_EQ(frame.ActiveChild(), first);
    EXPECT_TRUE(first->Users()->isVisible());
    EXPECT_EQ(first->Users()->model()->rowCount(), 41);
    EXPECT_EQ(first->Topic()->GetTopic(), "topic of #r0");
    EXPECT_EQ(first->UsersStats()->text(), QStringLiteral("41 users, 1 ops"));
    EXPECT_EQ(first->StatusLedIcon(), 0);
    // The +nt came while the window waited. The 004 line offers the channel modes imnpst: m is
    // among them but not set, and a is not, so its box must not be shown.
    EXPECT_TRUE(first->PanelModes()->IsChecked('n') && first->PanelModes()->IsChecked('t'));
    EXPECT_FALSE(first->PanelModes()->IsChecked('m'));
    EXPECT_FALSE(first->PanelModes()->IsShown('a'));
    const IRCListRow* talking = first->View()->GetRow(0);
    ASSERT_NE(talking, nullptr);
    EXPECT_EQ(talking->Text(), "You are now talking on #r0");
}

TEST_F(WaitingChildren, OneNobodyAskedForStaysBehindWhileTheUserTypes)
{
    LoopbackServer link;
    TServerWin* replayed = frame.OpenServerWindow(ServerSettings("127.0.0.1", link.Port()));
    ASSERT_TRUE(link.WaitFor("USER "));
    // Each PING in this test carries its own word, so the answer to this one cannot be taken for
    // the answer to the next.
    ASSERT_TRUE(link.Send(":srv 001 tester :Welcome\r\n:srv 004 tester srv v1 iw imnpst\r\nPING :welcomed\r\n"));
    ASSERT_TRUE(link.WaitFor("PONG welcomed"));
    frame.ActivateChild(*replayed);
    replayed->Input()->setFocus();
    // No Enter is sent, so the text stays in the input line as unfinished typing.
    QTest::keyClicks(replayed->Input(), "half a li");

    ASSERT_TRUE(link.Send(Replayed(0) + "PING :joined\r\n"));
    ASSERT_TRUE(link.WaitFor("PONG joined"));
    TChanWin* joined = nullptr;
    // The window may open later than the PONG, so the lookup is repeated until it finds the
    // channel.
    ASSERT_TRUE(WaitUntil([&] { return (joined = qobject_cast<TChanWin*>(ConversationNamed(*replayed, "#r0"))) != nullptr; }));
    // These passes give a wrong activation time to happen before the checks that nothing came
    // forward.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(Waits(joined));
    EXPECT_EQ(frame.ActiveChild(), replayed);
    EXPECT_EQ(replayed->Input()->text(), QStringLiteral("half a li"));

    // With nothing typed the next one comes forward, as before.
    replayed->Input()->clear();
    ASSERT_TRUE(link.Send(Replayed(1)));
    ASSERT_TRUE(WaitUntil([&] {
        auto* chan = qobject_cast<TChanWin*>(ConversationNamed(*replayed, "#r1"));
        return chan && frame.ActiveChild() == chan;
    }));
}


// How often the client sent the line, and where it first did (npos: never).
std::pair<int, std::size_t> Sightings(const std::string& received, const std::string& line)
{
    int count = 0;
    // The line end is part of the search, so "MODE #r1" does not match "MODE #r10". A match counts
    // only at the start of a line.
    const std::string whole = line + "\r\n";
    for (std::size_t at = received.find(whole); at != std::string::npos; at = received.find(whole, at + 1))
        if (at == 0 || received[at - 1] == '\n')
            ++count;
    const std::size_t first = received.find(whole);
    return {count, first};
}

TEST_F(WaitingChildren, AWindowsModeQueryLeavesAheadOfTheOthersWhenItIsFirstShown)
{
    LoopbackServer link;
    TServerWin* replayed = ReplayBurst(link);
    ASSERT_FALSE(HasFailure());
    auto* newest = qobject_cast<TChanWin*>(ConversationNamed(*replayed, "#r29"));
    ASSERT_NE(newest, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return frame.ActiveChild() == newest; }));

    // The front window's query passes those of the windows behind.
    ASSERT_TRUE(link.WaitFor("MODE #r29\r\n"));
    EXPECT_EQ(Sightings(link.Received(), "MODE #r10").second, std::string::npos);
    // One that waits behind still is moved up as it is first shown.
    auto* behind = qobject_cast<TChanWin*>(ConversationNamed(*replayed, "#r20"));
    ASSERT_NE(behind, nullptr);
    frame.WindowButtonClick(behind->WindowButton());
    ASSERT_TRUE(link.WaitFor("MODE #r20\r\n"));
    EXPECT_EQ(Sightings(link.Received(), "MODE #r10").second, std::string::npos);
    // One whose query left already asks no second time.
    auto* first = qobject_cast<TChanWin*>(ConversationNamed(*replayed, "#r0"));
    ASSERT_NE(first, nullptr);
    frame.WindowButtonClick(first->WindowButton());
    // A query put in front would have left by now.
    RunEventLoopFor(1200);
    ASSERT_TRUE(link.WaitFor(""));
    // A query that was moved up must leave its old place in the queue, or it would be sent a
    // second time.
    for (const char* channel : {"MODE #r0", "MODE #r20", "MODE #r29"})
        EXPECT_EQ(Sightings(link.Received(), channel).first, 1) << channel;
}

}  // namespace
