/*
 * Tests the channel properties dialog over a real loopback connection. Lines written at once reach
 * the test peer and are read with Written, while lines put in the send queue stay there and are
 * read with Queued, so a test can tell the two apart. Replies from the server are fed in directly
 * and do not travel over the socket. The dialog is modal: each test installs its step with
 * WhenModal first and then calls ShowProperties, which returns when the dialog has closed.
 */
#include "tests/platform/socket/SocketTestPeer.h"

#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/targets/ChannelTarget.h"
#include "tests/support/BoundedWait.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/ChanPropWin.h"
#include "windows/conversation/ChanWinDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <climits>

namespace {

// The fixture's frame with a server window linked to a loopback peer, so
// that what the dialog writes at once can be read; queued lines stay queued.
class ChanPropWinTest : public ConversationFixture {
protected:
    void SetUp() override
    {
        RegisterChannelProperties();
        ASSERT_TRUE(listener_.Listen());
        server = frame.OpenServerWindow(ServerSettings("127.0.0.1", listener_.Socket()->LocalPort()));
        // Both ends must be ready: the peer has accepted the connection and the client sees its
        // link as up. Written uses the accepted peer, so it cannot be called before this.
        ASSERT_TRUE(WaitUntil([&] { return !listener_.accepted.empty() && Connection().IsLinkUp(); }));
        // An interval of one hour keeps the throttle from sending queued lines during a test, so
        // Queued finds them all.
        Connection().Queue().ThrottleTimer().setInterval(3600 * 1000);
        Connection().Session().Nick = "me";
        Connection().Session().Flags.Clear(SESSION_CONNECTING);
        // No login is played through, so the session is marked registered by hand, with the nick
        // and channel modes the server would have told it.
        Connection().Session().Flags.Set(SESSION_REGISTERED);
        Connection().Session().ChanModes = "imnpst";
        // Reads and drops what connecting wrote, so the first real call starts from an empty
        // record.
        Written();
    }

    void TearDown() override { RegisteredChannelDialogs().channelProperties = {}; }

    // The lines written at once since the last call.
    std::vector<std::string> Written()
    {
        static const std::string kMark = "MARK\r\n";
        // The marker is sent after everything else, and TCP keeps the order. Once it has arrived,
        // the lines written before it have arrived too, so no fixed delay is needed.
        Connection().SendLineNow("MARK");
        TestPeer& peer = *listener_.accepted.front();
        WaitUntil([&] {
            const std::string& r = peer.received;
            // The size test keeps the marker of an earlier call from ending the wait. With 40
            // bytes already seen, the text must reach at least 46 before its end is compared.
            return r.size() >= seen_ + kMark.size() && r.compare(r.size() - kMark.size(), kMark.size(), kMark) == 0;
        });
        std::vector<std::string> lines;
        const std::string text = peer.received.substr(seen_);
        seen_ = peer.received.size();
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        // The last line is the marker itself, not something the dialog wrote.
        lines.pop_back();
        return lines;
    }

    // The channel joined, with the queue it left emptied.
    TChanWin* Channel()
    {
        TChanWin* chan = Join("#t", "@me bob");
        // Joining can leave requests of its own in the queue. They are dropped so that a test sees
        // only what the dialog adds.
        Connection().ClearSendQueue();
        return chan;
    }

    std::vector<std::string> Queued()
    {
        std::vector<std::string> lines = Connection().Queue().Lines();
        Connection().ClearSendQueue();
        return lines;
    }

    // "mask|set by|time given" with the check mark.
    static std::vector<std::string> Items(const QTreeWidget& list)
    {
        std::vector<std::string> items;
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list.topLevelItem(row);
            // The time is reduced to whether one is shown, since its text depends on the time zone
            // and format.
            items.push_back(Bytes(item->text(0) + "|" + item->text(1)) + (item->text(2).isEmpty() ? "|-" : "|time")
                            + (item->checkState(0) == Qt::Checked ? " checked" : " clear"));
        }
        return items;
    }

    static bool ViewHas(const TIRCList& view, std::string_view text)
    {
        for (int i = 0; i < view.RowCount(); ++i)
            if (view.GetRow(i)->Text() == text)
                return true;
        return false;
    }

private:
    TestPeer listener_{frame.Dispatcher()};
    std::size_t seen_ = 0;
};

TEST_F(ChanPropWinTest, ControlsShowTheChannel)
{
    TChanWin* chan = Channel();
    // The parameters follow the order of the letters that take one: l gets 25 and k gets "pw",
    // while n and t take none.
    Feed(":srv 324 me #t +ntlk 25 pw");
    Feed(":srv 332 me #t :older topic");
    Feed(":srv 332 me #t :Topic of the day");
    Feed(":srv 333 me #t bob!b@h 1700000000");
    bool ran = false;
    WhenModal<TChanPropWin>([&](TChanPropWin& dialog) {
        ran = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Channel properties"));
        EXPECT_EQ(dialog.Pages()->count(), 4);
        EXPECT_EQ(dialog.Pages()->tabText(0), QStringLiteral("Mo&des"));
        EXPECT_EQ(dialog.Pages()->tabText(2), QStringLiteral("Ban E&xceptions"));
        EXPECT_EQ(dialog.Pages()->currentIndex(), 0);
        std::string ticked;
        std::string enabled;
        // The letters are collected in this fixed order, so both results read as one string. A box
        // can be ticked only if the channel has the mode, and enabled only if the server knows it.
        for (const char letter : std::string("nmisptaqr")) {
            if (dialog.ModeBox(letter)->isChecked())
                ticked += letter;
            if (dialog.ModeBox(letter)->isEnabled())
                enabled += letter;
        }
        EXPECT_EQ(ticked, "nt");
        // The server's letters have no a, q or r.
        EXPECT_EQ(enabled, "nmispt");
        EXPECT_TRUE(dialog.UseKeyword()->isChecked());
        EXPECT_TRUE(dialog.Keyword()->isEnabled());
        EXPECT_EQ(dialog.Keyword()->text(), QStringLiteral("pw"));
        EXPECT_TRUE(dialog.LimitUsers()->isChecked());
        EXPECT_EQ(dialog.UserLimit()->value(), 25);
        EXPECT_EQ(dialog.UserLimit()->maximum(), INT_MAX);
        // The topic box keeps earlier topics as a history with the newest first, so the second 332
        // becomes the current text and the first moves down.
        ASSERT_EQ(dialog.Topic()->count(), 2);
        EXPECT_EQ(dialog.Topic()->currentText(), QStringLiteral("Topic of the day"));
        EXPECT_EQ(dialog.Topic()->itemText(1), QStringLiteral("older topic"));
        EXPECT_EQ(dialog.TopicSetBy()->text(), QStringLiteral("bob (b@h)"));
        EXPECT_FALSE(dialog.TopicSetTime()->text().isEmpty());
        dialog.LimitUsers()->setChecked(false);
        EXPECT_FALSE(dialog.UserLimit()->isEnabled());
        dialog.CancelButton()->click();
    });
    chan->ShowProperties();
    EXPECT_TRUE(ran);
    EXPECT_EQ(Queued(), std::vector<std::string>{});
}

TEST_F(ChanPropWinTest, ListsAreRequestedAtOnceAndFilledWhileOpen)
{
    struct Case {
        std::string chanModes;
        std::vector<std::string> requests;
    };
    const std::vector<Case> cases{
        {"imnpst", {"MODE #t +b"}},
        {"abehiIklmMnoOPqQrRstvVz", {"MODE #t +b", "MODE #t +e", "MODE #t +I"}},
    };
    TChanWin* chan = Channel();
    Written();
    for (const Case& c : cases) {
        Connection().Session().ChanModes = c.chanModes;
        WhenModal<TChanPropWin>([&](TChanPropWin& dialog) {
            // Read as soon as the dialog is open: the requests have to bypass the throttled queue,
            // or they would never reach the peer in this test.
            EXPECT_EQ(Written(), c.requests) << c.chanModes;
            Feed(":srv 367 me #t *!*@bad.host op 1700000000");
            Feed(":srv 367 me #t nick!*@* op");
            Feed(":srv 368 me #t :End of Channel Ban List");
            Feed(":srv 348 me #t *!*@good.host op 1700000000");
            Feed(":srv 346 me #t *!*@friend.host op 1700000000");
            // The second reply has no time, which shows as "-" and must not keep the ban from
            // being listed. New items start checked.
            EXPECT_EQ(Items(*dialog.List(ModeListBans)),
                      (std::vector<std::string>{"*!*@bad.host|op|time checked", "nick!*@*|op|- checked"}));
            EXPECT_EQ(dialog.List(ModeListExceptions)->topLevelItemCount(), 1);
            EXPECT_EQ(dialog.List(ModeListInvites)->topLevelItemCount(), 1);
            EXPECT_EQ(dialog.List(ModeListBans)->toolTip(),
                      QStringLiteral("Remove the check to remove the item from the list"));
            dialog.CancelButton()->click();
        });
        chan->ShowProperties();
    }
    // Closed, the dialog takes no more replies: they are printed.
    EXPECT_EQ(chan->Model().PropertiesLists(), nullptr);
    Feed(":srv 367 me #t *!*@late.host op 1700000000");
    EXPECT_TRUE(ViewHas(*server->View(), "#t: *!*@late.host") || ViewHas(*chan->View(), "#t: *!*@late.host"));
}

TEST_F(ChanPropWinTest, OkQueuesTheChanges)
{
    TChanWin* chan = Channel();
    // m takes no parameter, so "old" is the key. The dialog needs it later, because removing a key
    // names the current one.
    Feed(":srv 324 me #t +mk old");
    Feed(":srv 332 me #t :current");
    Connection().Session().Modes = 3;
    WhenModal<TChanPropWin>([&](TChanPropWin& dialog) {
        Feed(":srv 367 me #t a!*@* op 1700000000");
        Feed(":srv 367 me #t b!*@* op 1700000000");
        Feed(":srv 367 me #t c!*@* op 1700000000");
        // Unchecking an item only marks it. The first and third bans are to be removed, so the one
        // between them must not appear among the queued lines.
        dialog.List(ModeListBans)->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dialog.List(ModeListBans)->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        dialog.ModeBox('s')->setChecked(true);
        dialog.ModeBox('m')->setChecked(false);
        dialog.Keyword()->setText(QStringLiteral("new"));
        dialog.Topic()->setEditText(QStringLiteral("better"));
        dialog.OkButton()->click();
    });
    chan->ShowProperties();
    // Plain flags share one line, with s added and m removed. A changed key is removed before the
    // new one is set, and the topic and the unchecked bans follow.
    EXPECT_EQ(Queued(), (std::vector<std::string>{"MODE #t +s-m", "MODE #t -k old", "MODE #t +k new",
                                                  "TOPIC #t :better", "MODE #t -b a!*@*", "MODE #t -b c!*@*"}));
    // Nothing is changed until the server answers.
    EXPECT_TRUE(chan->Model().Data.Modes.IsSet(CMODE_MODERATED));
}

TEST_F(ChanPropWinTest, UntouchedTopicInAnotherEncodingIsNotSentBack)
{
    // Encoded again as UTF-8, the shown text would have C3 A9 where the topic holds the single
    // byte E9. A plain byte comparison would see a change and send the topic back in another
    // encoding.
    TChanWin* chan = Channel();
    // Windows-1252 bytes: shown decoded, kept as they came.
    Feed(":srv 332 me #t :caf\xe9");
    WhenModal<TChanPropWin>([](TChanPropWin& dialog) {
        EXPECT_EQ(dialog.Topic()->currentText(), QStringLiteral("caf\u00e9"));
        dialog.OkButton()->click();
    });
    chan->ShowProperties();
    EXPECT_EQ(Queued(), std::vector<std::string>{});
}

TEST_F(ChanPropWinTest, ChannelWindowClosedWhileOpen)
{
    QPointer<TChanWin> chan = Channel();
    Written();
    bool rejected = false;
    WhenModal<TChanPropWin>([&](TChanPropWin& dialog) {
        QObject::connect(&dialog, &QDialog::rejected, [&] { rejected = true; });
        dialog.ModeBox('s')->setChecked(true);
        // The own PART echo closes the window; it is freed in this loop.
        QTimer::singleShot(0, [this] { Feed(":me!me@my.host PART #t :bye"); });
        // Tied to the dialog, so it is dropped if the dialog is destroyed first. Should the dialog
        // survive the PART, the click ends it through OK, the rejected flag stays false, and the
        // test fails instead of hanging.
        QTimer::singleShot(100, &dialog, [&dialog] { dialog.OkButton()->click(); });
    });
    chan->ShowProperties();
    // The window is freed by a deferred delete. Delivering what is still pending makes the null
    // check below reliable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chan.isNull());
    EXPECT_TRUE(rejected);
    // The ticked box was a pending change. Since the dialog was rejected and the channel left, it
    // must not become a MODE line.
    EXPECT_EQ(Queued(), std::vector<std::string>{});
    // The list replies that still come are printed.
    Feed(":srv 367 me #t *!*@bad.host op 1700000000");
}

TEST_F(ChanPropWinTest, KickedWhileOpenQueuesNothing)
{
    TChanWin* chan = Channel();
    WhenModal<TChanPropWin>([this](TChanPropWin& dialog) {
        dialog.ModeBox('s')->setChecked(true);
        // The kick arrives between the change and OK, so OK is pressed while the user is no longer
        // in the channel.
        Feed(":op!o@h KICK #t me :out");
        dialog.OkButton()->click();
    });
    chan->ShowProperties();
    // Only MODE lines are refused, because a kick may put other lines in the queue that have
    // nothing to do with the dialog.
    for (const std::string& line : Queued())
        EXPECT_EQ(line.rfind("MODE", 0), std::string::npos) << line;
    // The window stays, with grey input.
    EXPECT_EQ(Chan("#t"), chan);
}

}  // namespace
