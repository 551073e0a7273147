// A channel the user joins comes forward when the server answers. It takes
// what was typed since only from the input line the /join was typed in, and
// only while the keyboard is still there and the claim lasts.
#include "tests/windows/ConversationTestSupport.h"
#include "tests/windows/LoopbackServer.h"

#include "windows/MySpeedButton.h"
#include "windows/conversation/TypingHandOver.h"

#include <QApplication>
#include <QTest>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A frame connected over a socket to a small local server, logged in as tester and sitting in
// #home. Tests send key events to whatever has the focus, answer as the server through Arrive and
// read what the user sent through UserLines.
class ClaimedJoin : public ConversationFixture {
public:
    ClaimedJoin()
    {
        // Time stands still until a test adds to now_, so a claim can be aged exactly and without
        // waiting.
        TypingHandOver::SetClock([this] { return now_; });
        // Without an active window there is no focus widget, and the typed keys would have no
        // target.
        QApplication::setActiveWindow(&frame);
        linked = frame.OpenServerWindow(ServerSettings("127.0.0.1", link.Port()));
        EXPECT_TRUE(link.WaitFor("USER "));
        // Arrive puts its PING straight after the text, so each burst has to end with a line break
        // of its own.
        Arrive(":srv 001 tester :Welcome\r\n:srv 004 tester srv v1 iw imnpst\r\n");
        Arrive(":tester!t@h JOIN #home\r\n");
        home = Named("#home");
    }
    // The clock refers to this fixture and has to be taken out before the fixture is gone.
    ~ClaimedJoin() override { TypingHandOver::SetClock(nullptr); }

    // The lines reach the connection, and what they bring forward has come.
    void Arrive(const std::string& lines)
    {
        // The connection handles lines in order, so the answer to a PING sent last proves that the
        // lines before it were handled. The number changes with each call, which tells this answer
        // from earlier ones.
        const std::string ping = "PING :p" + std::to_string(++pings_);
        ASSERT_TRUE(link.Send(lines + ping + "\r\n"));
        ASSERT_TRUE(link.WaitFor("PONG p" + std::to_string(pings_)));
        // Handling one event can post another, so a single pass might stop before the focus has
        // settled.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    TChanWin* Named(const std::string& channel) const
    {
        // The cast gives null for windows that are not channels, and those are skipped before
        // their name is read.
        for (TConversationWin* window : linked->Conversations())
            if (auto* chan = qobject_cast<TChanWin*>(window); chan && chan->Channel() == channel)
                return chan;
        return nullptr;
    }

    // The user's lines the server got since the last call, in order.
    std::vector<std::string> UserLines()
    {
        std::vector<std::string> lines;
        link.WaitFor("");
        const std::string& got = link.Received();
        // Steps from one line break to the next. With "JOIN #a\r\nPONG p2\r\n" the first end is 7,
        // so the next line starts at 9. Text without a closing break is not returned.
        for (std::size_t at = 0, end; (end = got.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string line = got.substr(at, end - at);
            // rfind with position 0 tests the start of the line only, so answers such as PONG are
            // left out.
            if (line.rfind("PRIVMSG ", 0) == 0 || line.rfind("JOIN ", 0) == 0)
                lines.push_back(line);
        }
        // Makes the next call start from here. The lines were copied before, since got refers to
        // the text that is dropped.
        link.Forget();
        return lines;
    }

    static void Keys(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Null when the keyboard is somewhere other than an input line.
    static TIRCEdit* Typing() { return qobject_cast<TIRCEdit*>(QApplication::focusWidget()); }

    LoopbackServer link;
    TServerWin* linked = nullptr;
    TChanWin* home = nullptr;
    std::chrono::steady_clock::time_point now_{};

private:
    int pings_ = 0;
};

TEST_F(ClaimedJoin, OnlyTheLineTheJoinWasTypedInGoesWithIt)
{
    // The cases run one after another in the same frame and windows stay open, so each needs
    // channel names not used before: a /join of an open channel takes another path.
    const struct {
        const char* name;
        bool fromServerWindow;
        std::vector<const char*> entered;  // one after another, each where the keyboard is
        // The limit itself is outside the claim: one millisecond less than kClaimTime still moves
        // the line, exactly kClaimTime does not.
        std::chrono::milliseconds wait;
        const char* typed;                 // then typed, not entered
        // With "helo" and 1 the caret stands before the o, so typing "l" after the move gives
        // "hello" only if the caret moved along.
        int caretLeft;
        std::vector<std::string> arrive;   // bursts from the server
        // A leading # means a channel and other text a query; when it is empty, the window in
        // front is not checked.
        const char* front;                 // the channel or query that has the keyboard
        bool takes;                        // the line moved with the keyboard
        const char* more;                  // typed there, then Enter
        std::vector<std::string> sent;     // JOIN and PRIVMSG lines from the Enter on
    } cases[] = {
        {"/join, then a /msg", true, {"/join #s6"}, 0ms, "/msg bob six join mar", 0,
         {":tester!t@h JOIN #s6\r\n"}, "#s6", true, "ker", {"PRIVMSG bob :six join marker"}},
        {"caret inside the line", false, {"/JOIN #mid"}, 0ms, "helo", 1, {":tester!t@h JOIN #mid\r\n"}, "#mid", true,
         "l", {"PRIVMSG #mid :hello"}},
        {"typed in a query opened since", true, {"/join #slow", "/query bob"}, 0ms, "secret for bob", 0,
         {":tester!t@h JOIN #slow\r\n"}, "bob", false, "", {"PRIVMSG bob :secret for bob"}},
        {"a refused join, then a forced one", true, {"/join #banned"}, 0ms, "half a li", 0,
         {":srv 474 tester #banned :Cannot join channel (+b)\r\n", ":tester!t@h JOIN #banned\r\n"}, "", false, "", {}},
        {"two channels in one burst", true, {"/join #b1,#b2"}, 0ms, "/msg bob hi", 0,
         {":tester!t@h JOIN #b1\r\n:tester!t@h JOIN #b2\r\n"}, "#b2", true, "", {"PRIVMSG bob :hi"}},
        {"two channels one after the other", false, {"/join #c1,#c2"}, 0ms, "first", 0,
         {":tester!t@h JOIN #c1\r\n", ":tester!t@h JOIN #c2\r\n"}, "#c1", true, "", {"PRIVMSG #c1 :first"}},
        {"just before the claim ends", false, {"/join #soon"}, TypingHandOver::kClaimTime - 1ms, "in time", 0,
         {":tester!t@h JOIN #soon\r\n"}, "#soon", true, "", {"PRIVMSG #soon :in time"}},
        {"after the claim ended", false, {"/join #late"}, TypingHandOver::kClaimTime, "too late", 0,
         {":tester!t@h JOIN #late\r\n"}, "#home", false, "", {"PRIVMSG #home :too late"}},
    };
    for (const auto& c : cases) {
        frame.ActivateChild(c.fromServerWindow ? static_cast<TFrameChild&>(*linked) : *home);
        TIRCEdit* from = c.fromServerWindow ? linked->Input() : home->Input();
        from->setFocus();
        for (const std::string line : c.entered) {
            Keys(QString::fromStdString(line));
            Key(Qt::Key_Return);
            // The server answers what it got.
            if (line.rfind("/join ", 0) == 0 || line.rfind("/JOIN ", 0) == 0) {
                // The command and its blank take six characters, so "/join #b1,#b2" waits for
                // "JOIN #b1,#b2". The server must have the request before it answers.
                ASSERT_TRUE(link.WaitFor("JOIN " + line.substr(6))) << c.name;
            }
        }
        // Moved after the join was sent and before the answer, so the claim is exactly this old
        // when the channel arrives.
        now_ += c.wait;
        // Read after the commands, because a /query among them moves the keyboard away from the
        // line they began in.
        TIRCEdit* typedIn = Typing();
        ASSERT_NE(typedIn, nullptr) << c.name;
        Keys(QString::fromUtf8(c.typed));
        for (int i = 0; i < c.caretLeft; ++i)
            Key(Qt::Key_Left);
        // Taken before the server answers, to be compared with the caret in whichever line has the
        // keyboard afterwards.
        const int caret = typedIn->cursorPosition();
        for (const std::string& burst : c.arrive)
            Arrive(burst);
        // Drops the JOIN lines sent so far, so that the last comparison covers only what follows
        // the final Enter.
        UserLines();

        TIRCEdit* typing = Typing();
        ASSERT_NE(typing, nullptr) << c.name;
        // The text must be whole whether it moved or stayed.
        EXPECT_EQ(typing->text(), QString::fromUtf8(c.typed)) << c.name;
        EXPECT_EQ(typing->cursorPosition(), caret) << c.name;
        EXPECT_EQ(typing != typedIn, c.takes) << c.name;
        if (c.takes) {
            EXPECT_TRUE(typedIn->text().isEmpty()) << c.name;
        }
        if (*c.front == '#') {
            TChanWin* front = Named(c.front);
            ASSERT_NE(front, nullptr) << c.name;
            EXPECT_EQ(frame.ActiveChild(), front) << c.name;
            EXPECT_EQ(typing, front->Input()) << c.name;
        } else if (*c.front) {
            EXPECT_EQ(frame.ActiveChild()->ServerWindow(), linked) << c.name;
            EXPECT_NE(qobject_cast<TQueryWin*>(frame.ActiveChild()), nullptr) << c.name;
        }
        // The channels that came in and did not take the keyboard wait behind.
        for (const std::string& burst : c.arrive) {
            const std::size_t join = burst.find("JOIN ");
            // Cuts the name out between "JOIN " and the line end. In ":tester!t@h JOIN #b1\r\n"
            // JOIN starts at 12 and the break is at 20, which leaves 20 - 12 - 5 = 3 characters.
            // Only the first JOIN of a burst is looked at, and the refusal has none.
            TChanWin* arrived = join == std::string::npos ? nullptr : Named(burst.substr(join + 5, burst.find('\r') - join - 5));
            if (arrived && arrived->Input() != typing) {
                EXPECT_NE(frame.ActiveChild(), arrived) << c.name;
            }
        }

        Keys(QString::fromUtf8(c.more));
        Key(Qt::Key_Return);
        const std::vector<std::string> expected = c.sent;
        if (!expected.empty()) {
            ASSERT_TRUE(link.WaitFor(expected.back())) << c.name;
        }
        // Gives a line that should not be sent the time to arrive, so that the comparison can
        // catch it.
        RunEventLoopFor(20);
        EXPECT_EQ(UserLines(), expected) << c.name;
        // The next case may begin in this same input line and must find it empty.
        typing->Clear();
    }
}

TEST_F(ClaimedJoin, AFirstClickOnTheOtherChannelOfAJoinTakesNothing)
{
    linked->Input()->setFocus();
    Keys("/join #a1,#a2");
    Key(Qt::Key_Return);
    Keys("half a line");
    Arrive(":tester!t@h JOIN #a1\r\n:tester!t@h JOIN #a2\r\n");
    TChanWin* a1 = Named("#a1");
    TChanWin* a2 = Named("#a2");
    ASSERT_NE(a1, nullptr);
    // Both channels arrive in one burst and the later one ends up with the keyboard, and with the
    // typed text.
    ASSERT_EQ(Typing(), a2->Input());

    // #a1 was named in the same /join, but the text already belongs to #a2 and a click must not
    // pull it over.
    frame.WindowButtonClick(a1->WindowButton());
    EXPECT_EQ(Typing(), a1->Input());
    EXPECT_TRUE(a1->Input()->text().isEmpty());
    EXPECT_EQ(a2->Input()->text(), QStringLiteral("half a line"));
}

// A /join naming an open window brings it forward at once, and joins only
// the channels Velko is not in.
TEST_F(ClaimedJoin, AJoinOfAnOpenChannelBringsItForward)
{
    // With rejoining on, Velko could enter #out again after the KICK. The last case needs a window
    // that is open for a channel it is not in.
    Preferences.SetMiscRejoin(false);
    Arrive(":tester!t@h JOIN #other\r\n:tester!t@h JOIN #out\r\n:op!o@h KICK #out tester :bye\r\n");
    // The last named channel that is already open comes forward. Keys go with channels by
    // position: #other, #home and #keyed pair with one, two and three, so only "JOIN #keyed three"
    // is sent.
    const struct {
        const char* entered;
        const char* front;
        std::vector<std::string> sent;  // then a line typed there
    } cases[] = {
        {"/join #home", "#home", {"PRIVMSG #home :here"}},
        {"/join #home,#fresh", "#home", {"JOIN #fresh", "PRIVMSG #home :here"}},
        {"/join #other,#home,#keyed one,two,three", "#home", {"JOIN #keyed three", "PRIVMSG #home :here"}},
        {"/join #out", "#out", {"JOIN #out", "PRIVMSG #out :here"}},
    };
    // No server answer is given inside the loop, so the window has to come forward on the command
    // alone.
    for (const auto& c : cases) {
        frame.ActivateChild(*linked);
        linked->Input()->setFocus();
        UserLines();
        Keys(QString::fromUtf8(c.entered));
        Key(Qt::Key_Return);
        TChanWin* front = Named(c.front);
        ASSERT_NE(front, nullptr) << c.entered;
        EXPECT_EQ(frame.ActiveChild(), front) << c.entered;
        EXPECT_EQ(Typing(), front->Input()) << c.entered;
        Keys("here");
        Key(Qt::Key_Return);
        // The last expected line is waited for; the whole list is then compared, which also checks
        // the order.
        ASSERT_TRUE(link.WaitFor(c.sent.back())) << c.entered;
        EXPECT_EQ(UserLines(), c.sent) << c.entered;
    }
}

}  // namespace
