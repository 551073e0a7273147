/*
 * Checks which window gets the keyboard when chat windows open in the main frame. A window opened
 * by someone else's message stays behind and leaves a half-typed line alone, while one the user
 * asks for comes to the front with an empty input line. The typing tests start from a channel in
 * an active frame and send keys to whatever has the focus, so a stolen focus shows up as text in
 * the wrong place.
 */
#include "tests/windows/ConversationTestSupport.h"
#include "windows/MySpeedButton.h"

#include <QApplication>
#include <QTest>

namespace {

// The user types in a channel of a shown, active frame.
class ChildFocus : public ConversationFixture {
public:
    ChildFocus()
    {
        chan = Join("#a", "me bob carol");
        // Qt gives no widget the focus while no window is active, and the keys below need one.
        QApplication::setActiveWindow(&frame);
        Activate(chan);
        chan->Input()->setFocus();
        // Left unfinished on purpose: the first test completes it after other windows have opened.
        QTest::keyClicks(QApplication::focusWidget(), "half a");
    }

    // Keys go wherever the focus is, as the user's do.
    static void Keys(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    TChanWin* chan = nullptr;
};

TEST_F(ChildFocus, WindowsOpenedByOthersLeaveTheTypingWhereItIs)
{
    // A message and an action both open a window. The second literal is split because A and C are
    // hex digits and would be taken into the \x01 escape.
    const struct {
        const char* nick;
        const char* line;
    } cases[] = {
        {"dave", ":dave!d@h.example PRIVMSG me :hi there"},
        {"erin", ":erin!e@h.example PRIVMSG me :\x01" "ACTION waves\x01"},
    };
    for (const auto& c : cases) {
        Feed(c.line);
        TQueryWin* query = Query(c.nick);
        ASSERT_NE(query, nullptr) << c.nick;
        EXPECT_EQ(frame.ActiveChild(), chan) << c.nick;
        EXPECT_EQ(frame.ChildOrder().front(), chan) << c.nick;
        EXPECT_EQ(QApplication::focusWidget(), chan->Input()) << c.nick;
        ASSERT_NE(query->WindowButton(), nullptr) << c.nick;
        // The window announces itself by a red caption only; its button is not pressed, since the
        // channel stays in front.
        EXPECT_EQ(query->WindowButton()->CaptionColor(), kCaptionRed) << c.nick;
        EXPECT_FALSE(query->WindowButton()->isChecked()) << c.nick;
        EXPECT_TRUE(chan->WindowButton()->isChecked()) << c.nick;
    }
    Keys(" line");
    // "half a" from the constructor and " line" from here meet in one input line, which shows that
    // the focus never went elsewhere for good.
    EXPECT_EQ(chan->Input()->text(), QStringLiteral("half a line"));
    // Drops earlier lines, so that the next call returns only what Enter sends.
    Sent();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Sent(), std::vector<std::string>{"PRIVMSG #a :half a line"});
}

TEST_F(ChildFocus, WindowsTheUserOpensComeToTheFront)
{
    // Opens the window for dave behind the channel; the last two cases have to bring that same
    // window forward.
    Feed(":dave!d@h.example PRIVMSG me :hi there");
    // Covers the command, a double click in the nick list and the direct call. Windows stay open
    // between cases, so the second one for bob and both for dave meet a window that exists.
    const struct {
        const char* nick;
        std::function<void()> open;
    } cases[] = {
        {"bob", [&] { Connection().ExecuteCommand(nullptr, "QUERY bob"); }},
        {"carol", [&] {
             // What a double click does is a setting, so it is set to open a query before the
             // click.
             Preferences.GetDblClickAction(DblClickNickList).Kind = DblClickOpenQuery;
             Select(*chan, {"carol"});
             chan->UsersDblClick();
         }},
        {"bob", [&] { OpenQueryWindow(*server, "bob"); }},
        // A window that is already there.
        {"dave", [&] { OpenQueryWindow(*server, "dave"); }},
        {"dave", [&] { Connection().ExecuteCommand(nullptr, "QUERY dave"); }},
    };
    for (const auto& c : cases) {
        // Puts the channel in front again, so that a query found there was brought forward by this
        // case.
        Activate(chan);
        c.open();
        TQueryWin* query = Query(c.nick);
        ASSERT_NE(query, nullptr) << c.nick;
        EXPECT_EQ(frame.ActiveChild(), query) << c.nick;
        EXPECT_EQ(frame.ChildOrder().front(), query) << c.nick;
        EXPECT_TRUE(query->WindowButton()->isChecked()) << c.nick;
        EXPECT_EQ(QApplication::focusWidget(), query->Input()) << c.nick;
        Sent();
        Keys("hello");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(Sent(), std::vector<std::string>{std::string("PRIVMSG ") + c.nick + " :hello"}) << c.nick;
    }
}

TEST(ChildFocusEmptyFrame, TheFirstChildBecomesActive)
{
    // The frame is set up with a pointer to this object, so it is declared first and outlives the
    // frame.
    SilentQueries queries;
    TMainWin frame(QuietSetup(&queries));
    frame.show();
    auto* first = new RecordingConversation(nullptr, WindowBarKind::Query, "first");
    // Asked to open behind, but with no other child there, it becomes the active one.
    frame.ShowChildBehind(*first);
    EXPECT_EQ(frame.ActiveChild(), first);

    auto* second = new RecordingConversation(nullptr, WindowBarKind::Query, "second");
    frame.ShowChildBehind(*second);
    EXPECT_EQ(frame.ActiveChild(), first);
    // The order runs from front to back, so the second child is placed after the first.
    EXPECT_EQ(frame.ChildOrder(), (std::vector<TFrameChild*>{first, second}));
}

}  // namespace

// A query the user opens comes forward empty; one opened by others takes
// nothing when it is brought forward.
class TypedLines : public ConversationFixture {
public:
    TypedLines()
    {
        chan = Join("#a", "me bob");
        QApplication::setActiveWindow(&frame);
    }

    static void Keys(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    static TIRCEdit* Typing() { return qobject_cast<TIRCEdit*>(QApplication::focusWidget()); }

    TChanWin* chan = nullptr;
};

TEST_F(TypedLines, AQueryTheUserOpensStartsEmptyAndOneOpenedByOthersTakesNothing)
{
    chan->Input()->setFocus();
    Keys("/query carol");
    Key(Qt::Key_Return);
    TQueryWin* carol = Query("carol");
    ASSERT_NE(carol, nullptr);
    EXPECT_EQ(Typing(), carol->Input());
    EXPECT_TRUE(carol->Input()->text().isEmpty()) << "nothing was typed since";
    EXPECT_TRUE(chan->Input()->text().isEmpty());

    // The keyboard is in the window for carol by now, so this text belongs to her query and not to
    // the channel.
    Keys("half a line");
    Feed(":dave!d@h.example PRIVMSG me :hi there");
    ASSERT_NE(Query("dave"), nullptr);
    // The user brings this window forward, but a message opened it, so the line typed for carol
    // must stay where it is.
    frame.WindowButtonClick(Query("dave")->WindowButton());
    EXPECT_EQ(Typing(), Query("dave")->Input());
    EXPECT_TRUE(Query("dave")->Input()->text().isEmpty()) << "a window nobody asked for";
    EXPECT_EQ(carol->Input()->text(), QStringLiteral("half a line"));
}

TEST_F(TypedLines, AJoinVelkoCouldNotSendClaimsNothing)
{
    // Fills the send queue until it refuses a line, which leaves no room for the JOIN of the
    // command below.
    while (Connection().Queue().QueueLine("PRIVMSG bob :filler")) {
    }
    chan->Input()->setFocus();
    Keys("/join #full");
    Key(Qt::Key_Return);
    Keys("half a line");
    // The channel opens all the same, as if the server had put the user there. As the /join was
    // not sent, the half-typed line has to stay in #a.
    Feed(":me!me@my.host JOIN #full");
    ASSERT_NE(Chan("#full"), nullptr);
    EXPECT_TRUE(Chan("#full")->Input()->text().isEmpty());
    EXPECT_EQ(chan->Input()->text(), QStringLiteral("half a line"));
}
