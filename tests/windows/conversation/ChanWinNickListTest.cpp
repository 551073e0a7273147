/*
 * Covers the nick list and what surrounds it: row order, status icons, the user count, the topic
 * bar and the selection rule of the right mouse button. Most tests join a channel whose names
 * carry status prefixes, change something through Feed or the preferences, and read the widgets
 * back. The count is shown with a delay, so it is waited for and not read at once. Selected rows
 * and the focused row are separate states, and the last two tests depend on that difference.
 */
#include "tests/support/BoundedWait.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/NickListDelegate.h"
#include "windows/conversation/StatusGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

using ChanWinNickList = ConversationFixture;

TEST_F(ChanWinNickList, SortsByNickOrByRank)
{
    struct Case {
        int nickSort;
        std::vector<std::string> rows;
    };
    // The prefixes order the second row: ~ for fay, & for eve, @ for carl, % for dora, + for Adam
    // and bob, nothing for me. fay has two prefixes and goes by the higher one.
    const std::vector<Case> table{
        {0, {"Adam", "bob", "carl", "dora", "eve", "fay", "me"}},
        // Owners, admins, operators, half-operators, voiced, the rest; each group by nick.
        {1, {"fay", "eve", "carl", "dora", "Adam", "bob", "me"}},
    };
    for (const Case& c : table) {
        // Set before the join, so that each channel is filled under its own sort order.
        Preferences.SetNickSort(static_cast<std::uint8_t>(c.nickSort));
        TChanWin* chan = Join("#s" + std::to_string(c.nickSort), "me +Adam +bob @carl %dora &eve ~@fay");
        ASSERT_NE(chan, nullptr);
        EXPECT_EQ(Rows(*chan), c.rows) << "NickSort " << c.nickSort;
    }
}

TEST_F(ChanWinNickList, SettingsChangeResortsTheOpenList)
{
    TChanWin* chan = Join("#t", "me @op +voice zed");
    Preferences.SetNickSort(1);
    // The rows are already there, so they have to be sorted again in place: op first, then voice,
    // then me and zed by nick.
    chan->ApplySettings();
    EXPECT_EQ(Rows(*chan), (std::vector<std::string>{"op", "voice", "me", "zed"}));
}

TEST_F(ChanWinNickList, OwnNickIconBesideTheInputLine)
{
    struct Case {
        std::string names;
        int icon;
    };
    // The icon numbers don't follow the rank, so they can't be compared as ranks. With several
    // prefixes the highest decides: "@+me" gives 0 as for the operator, not 1 as for voice.
    const std::vector<Case> table{
        {"~me", 3}, {"&me", 2}, {"@me", 0}, {"%me", 5}, {"+me", 1},
        {"@+me", 0}, {"~&@%+me", 3}, {"me", 4},
        // Not listed at all.
        {"other", 4},
    };
    int n = 0;
    for (const Case& c : table) {
        TChanWin* chan = Join("#o" + std::to_string(n++), c.names + " someone");
        ASSERT_NE(chan, nullptr);
        EXPECT_EQ(chan->StatusLedIcon(), c.icon) << c.names;
        // The label shows the own nick even when the list doesn't contain it.
        EXPECT_EQ(chan->NickLabel()->text(), QStringLiteral("me"));
    }
}

TEST_F(ChanWinNickList, OwnIconFollowsModesAndNickChanges)
{
    TChanWin* chan = Join("#t", "me @op");
    EXPECT_EQ(chan->StatusLedIcon(), 4);
    Feed(":op!o@h MODE #t +v me");
    EXPECT_EQ(chan->StatusLedIcon(), 1);
    // The voice from the step before is still set, but operator ranks above it, so the icon goes
    // from 1 to 0.
    Feed(":op!o@h MODE #t +o me");
    EXPECT_EQ(chan->StatusLedIcon(), 0);
    Feed(":me!me@my.host NICK newme");
    EXPECT_EQ(chan->NickLabel()->text(), QStringLiteral("newme"));
    // The status belongs to the member and has to survive the change of nick.
    EXPECT_EQ(chan->StatusLedIcon(), 0);
}

// Whether anything but the row's background was drawn in its icon column.
bool IconDrawn(TChanWin& chan, const std::string& nick)
{
    // Paints a single row into an image through the view's own delegate, so nothing needs to be on
    // screen.
    TNickListView& view = *chan.Users();
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 120, 16);
    option.font = view.font();
    // A focus frame would leave pixels in the icon column and be taken for an icon.
    option.state &= ~QStyle::State_HasFocus;
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    view.itemDelegate()->paint(&painter, option, ConversationFixture::RowOf(chan, nick));
    // Painting has to be finished before the pixels are read.
    painter.end();
    // Column 0 lies left of the icon, which starts at x = 1, so this pixel is plain background
    // whatever colour the style uses.
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < option.rect.height(); ++y)
        for (int x = 1; x < 1 + kStatusGlyphSize; ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

TEST_F(ChanWinNickList, RowsWithoutStatusHaveNoIcon)
{
    TChanWin* chan = Join("#t", "me @op +voice %half &admin ~owner plain");
    for (const std::string nick : {"op", "voice", "half", "admin", "owner"})
        EXPECT_TRUE(IconDrawn(*chan, nick)) << nick;
    EXPECT_FALSE(IconDrawn(*chan, "plain"));
    EXPECT_FALSE(IconDrawn(*chan, "me"));
}

namespace {

// Counts layout requests for the objects it is installed on. Returning false lets the events
// through, so the layout works as usual while being watched.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        return false;
    }
};

}  // namespace

TEST_F(ChanWinNickList, ANewCountLaysNothingOut)
{
    TChanWin* chan = Join("#t", "me @op voice");
    chan->parentWidget()->show();
    LayoutRequests requests;
    chan->parentWidget()->installEventFilter(&requests);
    // Frame and window are both watched, as a request can be posted to either.
    chan->installEventFilter(&requests);
    // What showing left to lay out goes first: wait for a quiet spell.
    for (int quiet = 0, rounds = 0; quiet < 3 && rounds < 250; ++rounds) {
        // Each round waits 20 ms. Three rounds in a row without a new request end the loop, and
        // the limit of 250 rounds stops it after about five seconds at the latest.
        const int seen = requests.count;
        QTest::qWait(20);
        quiet = requests.count == seen ? quiet + 1 : 0;
    }
    requests.count = 0;
    // The texts differ a lot in length, so a label that sized itself to its text would ask for a
    // new layout.
    for (const char* stats : {"9 users, 1 ops", "10 users, 1 ops", "10000 users, 500 ops", "1 users, 0 ops"}) {
        chan->StatsChanged(stats);
        EXPECT_TRUE(WaitUntil([&] { return chan->UsersStats()->text() == QString::fromLatin1(stats); })) << stats;
    }
    EXPECT_EQ(requests.count, 0);
    // Measured with the last text, which has to fit with room to spare in a width that didn't
    // change.
    EXPECT_GT(chan->UsersStats()->width(), chan->UsersStats()->fontMetrics().horizontalAdvance(chan->UsersStats()->text()));
    EXPECT_GE(chan->UsersStats()->height(), chan->UsersStats()->fontMetrics().height());
}

TEST_F(ChanWinNickList, StatsLabelAndTopicBar)
{
    TChanWin* chan = Join("#t", "me @op voice");
    // All three members count as users, but only the one with @ as an operator.
    EXPECT_TRUE(WaitUntil([&] { return chan->UsersStats()->text() == QStringLiteral("3 users, 1 ops"); }));
    Feed(":new!n@h JOIN #t");
    // A new count shows within a frame.
    EXPECT_TRUE(WaitUntil([&] { return chan->UsersStats()->text() == QStringLiteral("4 users, 1 ops"); }));
    // The literal is split because b is a hex digit and would become part of the \x02 escape. The
    // topic keeps these control codes, while the tooltip shows the plain text.
    Feed(":op!o@h TOPIC #t :\x02" "bold\x02 news");
    EXPECT_EQ(chan->Topic()->GetTopic(), "\x02" "bold\x02 news");
    EXPECT_EQ(chan->Topic()->toolTip(), QStringLiteral("bold news"));
}

TEST_F(ChanWinNickList, RightClickSelectsByTheRule)
{
    struct Case {
        std::vector<std::string> before;
        std::string clicked;  // empty: below the last row
        bool ctrl;
        std::vector<std::string> after;
    };
    // A click on an unselected row replaces the selection, or adds to it with Ctrl. A click on a
    // selected row, or below the last one, changes nothing: with a and b selected, clicking b
    // keeps both.
    const std::vector<Case> table{
        {{}, "c", false, {"c"}},
        {{"a", "b"}, "c", false, {"c"}},
        {{"a", "b"}, "c", true, {"a", "b", "c"}},
        {{"a", "b"}, "b", false, {"a", "b"}},
        {{"a", "b"}, "b", true, {"a", "b"}},
        {{"a"}, "", false, {"a"}},
        {{}, "", false, {}},
    };
    // The own nick isn't among the names, which leaves d as the last row.
    TChanWin* chan = Join("#t", "a b c d");
    for (const Case& c : table) {
        Select(*chan, c.before);
        TNickListView& view = *chan->Users();
        // An empty name aims 20 pixels below the bottom of d, where there is no row.
        const QPoint at = c.clicked.empty()
                              ? QPoint(5, view.visualRect(RowOf(*chan, "d")).bottom() + 20)
                              : view.visualRect(RowOf(*chan, c.clicked)).center();
        SendMouse(view.viewport(), QEvent::MouseButtonPress, Qt::RightButton, at,
                  c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        SendMouse(view.viewport(), QEvent::MouseButtonRelease, Qt::RightButton, at);
        EXPECT_EQ(Selected(*chan), c.after) << "clicked '" << c.clicked << "' ctrl " << c.ctrl;
        // The click must also bring the menu up to date: its visible items are enabled exactly
        // when something is selected.
        for (QAction* item : chan->UserListMenu()->actions())
            if (item->isVisible() && !item->isSeparator()) {
                EXPECT_EQ(item->isEnabled(), !c.after.empty()) << item->text().toStdString();
            }
    }
}

TEST_F(ChanWinNickList, RightClickLeavesTheFocusedRow)
{
    TChanWin* chan = Join("#t", "a b c");
    TNickListView& view = *chan->Users();
    // A plain click gives a both the selection and the focus.
    Press(view.viewport(), view.visualRect(RowOf(*chan, "a")).center());
    Release(view.viewport(), view.visualRect(RowOf(*chan, "a")).center());
    SendMouse(view.viewport(), QEvent::MouseButtonPress, Qt::RightButton, view.visualRect(RowOf(*chan, "c")).center());
    EXPECT_EQ(Selected(*chan), (std::vector<std::string>{"c"}));
    // The right button moved the selection to c but left the focus behind.
    EXPECT_EQ(view.FocusedNick(), "a");

    // "DCC Chat..." takes the focused row: a query with a, whose offer
    // fails without a connected server socket.
    MenuItem(chan->UserListMenu(), "DCC &Chat...")->trigger();
    EXPECT_EQ(Query("c"), nullptr);
    TQueryWin* query = Query("a");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(LastRow(*query->View()).second, "Cannot create a DCC connection!");
    // The failed offer must not leave the button pressed, as if a chat were open.
    EXPECT_FALSE(query->DccChatButton()->isChecked());
}

TEST_F(ChanWinNickList, DccChatWithoutAFocusedRowDoesNothing)
{
    TChanWin* chan = Join("#t", "a b");
    // An invalid index takes the focus away from every row; a is then selected without being
    // focused, and that alone must not open a query.
    chan->Users()->setCurrentIndex({});
    Select(*chan, {"a"});
    chan->DccChatClick();
    EXPECT_EQ(Query("a"), nullptr);
    EXPECT_EQ(Query("b"), nullptr);
}

}  // namespace
