/*
 * Runs the main window against a real ngircd on the loopback address, mostly with raw IRC clients
 * as the other users. SetUp starts the server and builds the frame, Connect opens a server window
 * and waits for its registration, and the tests then drive the windows by command, key press or
 * click. What a window sends is checked by the line a raw client receives, and what it receives by
 * its view, nick list or buttons. Replies come in through the event loop, so the tests wait for a
 * state before they rely on it.
 */
#include "tests/support/BoundedWait.h"

#include "session/IRCSession.h"
#include "session/targets/ChannelTarget.h"
#include "settings/Server.h"
#include "tests/support/Ngircd.h"
#include "tests/support/RawIrcWatch.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/ChanListWin.h"
#include "windows/conversation/ChanPropWin.h"
#include "windows/conversation/ChanWinDialogs.h"
#include "windows/conversation/KickBanWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include "windows/conversation/ModeStrip.h"
#include <QTreeWidget>

#include <algorithm>

namespace {

// Velko's windows on a real server, beside a raw client.
class ConversationsOnNgircd : public testing::Test {
protected:
    ConversationsOnNgircd()
    {
        // The preferences are shared by the whole process. They are saved before the defaults go
        // in, so that the destructor can put them back.
        saved_.Assign(Preferences);
        const TPrefs defaults;
        Preferences.Assign(defaults);
        RegisterConversationWindows();
    }

    ~ConversationsOnNgircd() override
    {
        // The frame goes first, so none of its windows is alive while the registry is emptied and
        // the preferences change back.
        frame_.reset();
        RegisteredWindows().channelWindow = {};
        RegisteredWindows().queryWindow = {};
        Preferences.Assign(saved_);
    }

    void SetUp() override
    {
        // The server is started here and not in the constructor because ASSERT_TRUE returns from
        // the function, which a constructor doesn't allow. When it fails, googletest skips the
        // test body, so no test runs with a null frame_.
        ASSERT_TRUE(irc.Start());
        MainWinSetup setup;
        setup.identPort = 0;
        setup.updateLibrary = std::filesystem::path("/nonexistent/libZubUpdate.so");
        // One hour in milliseconds, far longer than the waits in these tests.
        setup.timerMs = 3600 * 1000;
        setup.connectionTimings.throttleMs = 10;
        frame_ = std::make_unique<TMainWin>(setup);
        frame_->resize(1000, 700);
        frame_->show();
    }

    // A server window registered with the nick.
    TServerWin* Connect(const std::string& nick)
    {
        TServer settings = ServerSettings("127.0.0.1", irc.Port());
        settings.SetNicks(nick);
        TServerWin* server = frame_->OpenServerWindow(settings);
        // An ASSERT can't be used in a function that returns a value. After ten seconds without
        // registration the test is marked failed but goes on with the unregistered window.
        EXPECT_TRUE(WaitUntil([&] { return server->Connection().Session().Flags.IsSet(SESSION_REGISTERED); }, 10000));
        return server;
    }

    // The name must match exactly, case included. Gives null while the window does not exist yet,
    // so it can be polled inside WaitUntil.
    static TChanWin* ChanOf(TServerWin& server, const std::string& name)
    {
        for (TConversationWin* window : server.Conversations())
            if (auto* chan = qobject_cast<TChanWin*>(window); chan && chan->Channel() == name)
                return chan;
        return nullptr;
    }

    // Conversations() holds channels and queries alike; the cast leaves only the queries, which
    // are then matched by their session's peer. Null means that no such window is open yet.
    static TQueryWin* QueryOf(TServerWin& server, const std::string& nick)
    {
        for (TConversationWin* window : server.Conversations())
            if (auto* query = qobject_cast<TQueryWin*>(window); query && query->Session().Peer() == nick)
                return query;
        return nullptr;
    }

    // A raw client registered with the nick and in the channel.
    bool RawJoined(RawIrcClient& client, std::string_view nick, const std::string& channel)
    {
        // 366 ends the names list that the server sends after a join, so the channel exists and
        // the client is in it once this returns true. The chain stops at the first step that
        // fails.
        return client.Connect(irc.Port()) && client.Register(nick) && client.Send("JOIN " + channel)
            && client.WaitFor(" 366 ");
    }

    // Lines are gathered in seen, which the calls of one test share. A test that has to look at
    // one client's lines alone passes a vector of its own to SeesWhileLooping.
    bool Sees(RawIrcClient& client, std::string_view needle, int timeoutMs = 10000)
    {
        return SeesWhileLooping(client, needle, seen, timeoutMs);
    }

    static std::vector<std::string> Rows(const TChanWin& chan) { return ConversationFixture::Rows(chan); }

    // In these tests 0 is the icon of an operator and -1 that of a user without status. toInt also
    // gives 0 when there is no value, so the nick has to be in the list before this is asked.
    static int IconOf(const TChanWin& chan, const std::string& nick)
    {
        return ConversationFixture::RowOf(chan, nick).data(NickList::StatusIconRole).toInt();
    }

    // A row must equal the text as a whole; a part of it is not enough. All rows are searched, so
    // later lines in the view don't disturb the check.
    static bool ViewHas(const TIRCList& view, std::string_view text)
    {
        for (int i = 0; i < view.RowCount(); ++i)
            if (view.GetRow(i)->Text() == text)
                return true;
        return false;
    }

    TempHome home;
    NgircdServer irc;
    std::vector<std::string> seen;

private:
    TPrefs saved_;
    // Declared after the home directory and the server, so it would be destroyed before them even
    // without the reset in the destructor.
    std::unique_ptr<TMainWin> frame_;
};

TEST_F(ConversationsOnNgircd, JoinShowsTheNickListWithIconsAndTheTopicBar)
{
    RawIrcClient watcher;
    // The first to join a new channel becomes its operator. So watcher is the "1 ops" counted
    // below, and velkoa, who joins later, starts without status.
    ASSERT_TRUE(RawJoined(watcher, "watcher", "#t"));
    ASSERT_TRUE(watcher.Send("TOPIC #t :News of the day"));

    TServerWin* server = Connect("velkoa");
    server->RunCommand("JOIN #t");
    // Waits for both nicks and not just for the window, which can be there before the names have
    // arrived.
    ASSERT_TRUE(WaitUntil([&] {
        TChanWin* chan = ChanOf(*server, "#t");
        return chan && Rows(*chan) == std::vector<std::string>{"velkoa", "watcher"};
    }));
    TChanWin* chan = ChanOf(*server, "#t");
    EXPECT_EQ(chan->windowTitle(), QStringLiteral("#t on 127.0.0.1"));
    EXPECT_EQ(IconOf(*chan, "watcher"), 0);
    EXPECT_EQ(IconOf(*chan, "velkoa"), -1);
    // The LED shows the user's own status: 4 here as a plain member, and 0 once watcher has given
    // +o below.
    EXPECT_EQ(chan->StatusLedIcon(), 4);
    EXPECT_TRUE(WaitUntil([&] { return chan->UsersStats()->text() == QStringLiteral("2 users, 1 ops"); }));
    EXPECT_TRUE(WaitUntil([&] { return chan->Topic()->GetTopic() == "News of the day"; }));
    // ngircd's channel modes have no "p".
    EXPECT_FALSE(chan->PanelModes()->IsShown('p'));
    EXPECT_TRUE(chan->PanelModes()->IsShown('k'));
    // The silent WHO after the join brings the hosts.
    EXPECT_TRUE(WaitUntil([&] {
        const TUser* user = chan->Model().FindUser("watcher");
        return user && user->UserHost.find("@127.0.0.1") != std::string::npos;
    }));

    ASSERT_TRUE(watcher.Send("MODE #t +o velkoa"));
    EXPECT_TRUE(WaitUntil([&] { return chan->StatusLedIcon() == 0 && IconOf(*chan, "velkoa") == 0; }));
    // Parameters are taken in the order of the letters: 25 is the limit for l, and key belongs to
    // k.
    ASSERT_TRUE(watcher.Send("MODE #t +lk 25 key"));
    EXPECT_TRUE(WaitUntil([&] { return chan->PanelModes()->IsChecked('l') && chan->PanelModes()->IsChecked('k'); }));

    // Typed text goes to the channel.
    chan->Input()->setText(QStringLiteral("hello all"));
    chan->Input()->Submit(false);
    EXPECT_TRUE(Sees(watcher, "PRIVMSG #t :hello all"));
}

TEST_F(ConversationsOnNgircd, KickBanBansWithTheChosenMask)
{
    TServerWin* server = Connect("velkoa");
    server->RunCommand("JOIN #k");
    ASSERT_TRUE(WaitUntil([&] { return ChanOf(*server, "#k") != nullptr; }));
    TChanWin* chan = ChanOf(*server, "#k");
    // velkoa made the channel and so becomes its operator. The server refuses a kick or a ban from
    // anyone else, so the test waits until the status is known.
    ASSERT_TRUE(WaitUntil([&] { return chan->StatusLedIcon() == 0; }));

    RawIrcClient watcher;
    ASSERT_TRUE(RawJoined(watcher, "watcher", "#k"));
    // The raw client's join is complete on its own connection, but the window learns of it
    // separately. Without this wait there might be no row to select.
    ASSERT_TRUE(WaitUntil([&] { return chan->Model().FindUser("watcher") != nullptr; }));

    ConversationFixture::Select(*chan, {"watcher"});
    // Has to be set up before KickMenuClick, since a modal dialog holds that call until something
    // closes it. The click on the button at the end of the lambda does so.
    WhenModal<TKickBanWin>([](TKickBanWin& dialog) {
        dialog.ReasonEdit()->setText(QStringLiteral("bye now"));
        dialog.Mask(4)->setChecked(true);
        dialog.KickBanButton()->click();
    });
    chan->KickMenuClick();
    EXPECT_TRUE(Sees(watcher, "MODE #k +b *!*@127.0.0.1"));
    EXPECT_TRUE(Sees(watcher, "KICK #k watcher :bye now"));
    EXPECT_TRUE(WaitUntil([&] { return Rows(*chan) == std::vector<std::string>{"velkoa"}; }));
    EXPECT_TRUE(ViewHas(*chan->View(), "watcher has been kicked out #k by velkoa (bye now)"));

    // The ban holds: the watcher cannot come back.
    ASSERT_TRUE(watcher.Send("JOIN #k"));
    // 474 is the server's reply to a join refused because of a ban.
    EXPECT_TRUE(Sees(watcher, " 474 watcher #k "));
}

TEST_F(ConversationsOnNgircd, TwoConnectionsHoldADccChat)
{
    Preferences.SetOnChatRequest(0);
    TServerWin* a = Connect("velkoa");
    TServerWin* b = Connect("velkob");

    TQueryWin* offering = OpenQueryWindow(*a, "velkob");
    ASSERT_NE(offering, nullptr);
    offering->DccChatButton()->trigger();
    EXPECT_TRUE(ViewHas(*offering->View(), "Sending a DCC Chat request to velkob"));
    // The accepting window may not exist until the request has arrived, so it is looked up anew on
    // each poll. Both ends have to be in DCC mode before text is typed, or the line could go
    // through the server.
    ASSERT_TRUE(WaitUntil([&] {
        TQueryWin* accepting = QueryOf(*b, "velkoa");
        return offering->Session().InDccMode() && accepting && accepting->Session().InDccMode();
    }));
    TQueryWin* accepting = QueryOf(*b, "velkoa");
    EXPECT_TRUE(offering->DccChatButton()->isChecked());
    EXPECT_TRUE(accepting->DccChatButton()->isChecked());
    EXPECT_TRUE(ViewHas(*accepting->View(), "DCC Chat connection established."));

    offering->Input()->setText(QStringLiteral("hello over the chat"));
    offering->Input()->Submit(false);
    EXPECT_TRUE(WaitUntil([&] { return ViewHas(*accepting->View(), "hello over the chat"); }));
    accepting->Input()->setText(QStringLiteral("/me waves"));
    accepting->Input()->Submit(false);
    // The action is shown with the sender's nick in place of the command, so "/me waves" from
    // velkob reads "velkob waves".
    EXPECT_TRUE(WaitUntil([&] { return ViewHas(*offering->View(), "velkob waves"); }));

    // Closing one side ends the other's.
    offering->DccChatButton()->trigger();
    // The side that closes has its line at once. The other side learns of it only when the closed
    // connection is noticed, hence the wait before its view and button are checked.
    EXPECT_TRUE(ViewHas(*offering->View(), "DCC Chat link with velkob closed."));
    EXPECT_FALSE(offering->DccChatButton()->isChecked());
    EXPECT_TRUE(WaitUntil([&] { return !accepting->Session().IsDCC(); }));
    EXPECT_TRUE(ViewHas(*accepting->View(), "DCC Chat connection terminated by velkoa."));
    EXPECT_FALSE(accepting->DccChatButton()->isChecked());
}

TEST_F(ConversationsOnNgircd, PropertiesShowTheServersListsAndRemoveFromThem)
{
    RawIrcClient watcher;
    ASSERT_TRUE(RawJoined(watcher, "watcher", "#t"));
    ASSERT_TRUE(watcher.Send("MODE #t +b bad!*@*"));
    ASSERT_TRUE(watcher.Send("MODE #t +e good!*@*"));
    ASSERT_TRUE(watcher.Send("MODE #t +I friend!*@*"));
    // The server handles one client's lines in order, so the echo of the last mode shows that all
    // three lists are set before velkoa joins.
    ASSERT_TRUE(watcher.WaitFor("MODE #t +I friend!*@*"));

    TServerWin* server = Connect("velkoa");
    server->RunCommand("JOIN #t");
    ASSERT_TRUE(WaitUntil([&] { return ChanOf(*server, "#t") != nullptr; }));
    TChanWin* chan = ChanOf(*server, "#t");
    ASSERT_TRUE(WaitUntil([&] { return chan->Model().FindUser("watcher") != nullptr; }));
    // velkoa joined second and has no status of its own. It must be operator before the dialog's
    // changes can be accepted by the server.
    ASSERT_TRUE(watcher.Send("MODE #t +o velkoa"));
    ASSERT_TRUE(WaitUntil([&] { return chan->StatusLedIcon() == 0; }));

    RegisterChannelProperties();
    std::vector<std::string> lists;
    WhenModal<TChanPropWin>([&](TChanPropWin& dialog) {
        // The lists are filled by the server's replies while the dialog is open. Each one has its
        // single entry when the three answers are in.
        const auto filled = [&dialog] {
            for (const ModeListKind kind : {ModeListBans, ModeListExceptions, ModeListInvites})
                if (dialog.List(kind)->topLevelItemCount() != 1)
                    return false;
            return true;
        };
        EXPECT_TRUE(WaitUntil(filled));
        // The count is checked again because a timed out wait above doesn't stop the lambda. A
        // list left empty then shows up as a missing string in the comparison after the dialog.
        for (const ModeListKind kind : {ModeListBans, ModeListExceptions, ModeListInvites})
            if (dialog.List(kind)->topLevelItemCount() > 0)
                lists.push_back(dialog.List(kind)->topLevelItem(0)->text(0).toStdString());
        // Unchecking an entry marks it for removal; together with the m box, OK turns this into
        // the +m and -b that watcher sees.
        dialog.List(ModeListBans)->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dialog.ModeBox('m')->setChecked(true);
        dialog.OkButton()->click();
    });
    chan->ShowProperties();
    // The registry outlives the test, so the dialog registered above is taken out again.
    RegisteredChannelDialogs().channelProperties = {};
    EXPECT_EQ(lists, (std::vector<std::string>{"bad!*@*", "good!*@*", "friend!*@*"}));
    EXPECT_TRUE(Sees(watcher, "MODE #t +m"));
    EXPECT_TRUE(Sees(watcher, "MODE #t -b bad!*@*"));
    EXPECT_TRUE(WaitUntil([&] { return chan->PanelModes()->IsChecked('m'); }));
}

TEST_F(ConversationsOnNgircd, ChannelListFillsAndJoinsOnADoubleClick)
{
    RawIrcClient maker;
    ASSERT_TRUE(RawJoined(maker, "maker", "#music"));
    ASSERT_TRUE(maker.Send("TOPIC #music :All day \x02music\x02"));
    ASSERT_TRUE(maker.Send("JOIN #talk"));
    // Waits until the second channel exists, so that the first LIST can already hold both.
    ASSERT_TRUE(maker.WaitFor("JOIN :#talk"));

    TServerWin* server = Connect("velkoa");
    server->RunCommand("LIST");
    // A list window that is missing or disabled counts as showing nothing, so a wait on this
    // passes only once the list can be used.
    const auto shows = [&](const std::string& name) {
        const TChanListWin* list = server->ChannelList();
        if (!list || !list->isEnabled())
            return false;
        for (int row = 0; row < list->Model().rowCount(); ++row)
            if (list->Model().ShownEntry(row).name == name)
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return shows("#music"); }));
    TChanListWin& list = *server->ChannelList();
    EXPECT_TRUE(list.isVisible());
    EXPECT_TRUE(shows("#talk"));
    // ngircd lists its own channel with no users.
    EXPECT_TRUE(shows("&SERVER"));

    ASSERT_TRUE(maker.Send("JOIN #later"));
    ASSERT_TRUE(maker.WaitFor("JOIN :#later"));
    // #later was made after the first list had come in, so only a new request to the server can
    // bring it.
    list.RefreshButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return shows("#later"); }));

    // At least one user drops &SERVER, and MUS, matched without regard to case, drops #talk and
    // #later. Only #music is left.
    list.MinUsers()->setValue(1);
    list.ChanName()->setText(QStringLiteral("MUS"));
    list.FilterClick();
    ASSERT_EQ(list.Model().rowCount(), 1);
    // The topic was set with \x02 around the last word; the entry holds it without the codes.
    EXPECT_EQ(list.Model().ShownEntry(0).topic, "All day music");
    EXPECT_EQ(list.Model().ShownEntry(0).users, 1);

    // visualRect answers in viewport coordinates, which is why the clicks go to the viewport and
    // not to the list itself.
    const QRect cell = list.List()->visualRect(list.Model().index(0, 0));
    QTest::mouseClick(list.List()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list.List()->viewport(), Qt::LeftButton, {}, cell.center());
    // maker is in #music and so is told of the join, with velkoa's prefix at the start of the
    // line.
    EXPECT_TRUE(Sees(maker, ":velkoa!"));
    EXPECT_TRUE(WaitUntil([&] { return ChanOf(*server, "#music") != nullptr; }));
}

TEST_F(ConversationsOnNgircd, TypingAfterQueryReachesThePeer)
{
    RawIrcClient bob;
    ASSERT_TRUE(RawJoined(bob, "bob", "#q"));
    TServerWin* server = Connect("velkoa");
    server->RunCommand("JOIN #q");
    ASSERT_TRUE(WaitUntil([&] {
        TChanWin* chan = ChanOf(*server, "#q");
        return chan && chan->Model().FindUser("bob") != nullptr;
    }));
    TChanWin* chan = ChanOf(*server, "#q");
    // The channel the user joined comes forward once the server pauses.
    ASSERT_TRUE(WaitUntil([&] { return server->Frame().ActiveChild() == chan; }));
    // Without an active window focusWidget() is null, and the key presses below would have no
    // target.
    QApplication::setActiveWindow(&server->Frame());
    chan->Input()->setFocus();

    // Keys go wherever the focus is, as the user's do.
    const auto type = [](const char* text) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(text));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    type("/query bob");
    ASSERT_TRUE(WaitUntil([&] { return QueryOf(*server, "bob") != nullptr; }));
    // No focus is set here on purpose: the text reaches bob only if the new query window took the
    // keyboard over from the channel.
    type("hello bob");
    EXPECT_TRUE(Sees(bob, ":velkoa!"));
    EXPECT_TRUE(Sees(bob, "PRIVMSG bob :hello bob"));
}

// Typed at once after /join: the line started in the server window goes
// with the keyboard into the channel as it comes forward, and reaches bob
// whole; nothing reaches the channel until the user says something there.
TEST_F(ConversationsOnNgircd, TheLineTypedAfterAJoinGoesWhereTheUserMeantIt)
{
    RawIrcClient bob;
    RawIrcClient watcher;
    // bob signs on without joining a channel, so what is said in #s6 does not come to him.
    ASSERT_TRUE(bob.SignOn(irc.Port(), "bob"));
    ASSERT_TRUE(RawJoined(watcher, "watcher", "#s6"));
    TServerWin* server = Connect("velkoa");
    QApplication::setActiveWindow(&server->Frame());
    server->Input()->setFocus();

    const auto keys = [](const char* text) { QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(text)); };
    const auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    keys("/join #s6");
    enter();
    // Only the first part of the message, typed before the test waits for the join. The rest,
    // "ker", is typed in the channel window.
    keys("/msg bob six join mar");
    // All three must hold: the window exists, it is in front, and its input line has the keyboard.
    // Typing "ker" earlier could split the message between two lines.
    ASSERT_TRUE(WaitUntil([&] {
        TChanWin* chan = ChanOf(*server, "#s6");
        return chan && server->Frame().ActiveChild() == chan && QApplication::focusWidget() == chan->Input();
    }));
    TChanWin* chan = ChanOf(*server, "#s6");
    // The started text has moved and was not copied: the server window's line is empty afterwards.
    EXPECT_EQ(chan->Input()->text(), QStringLiteral("/msg bob six join mar"));
    EXPECT_TRUE(server->Input()->text().isEmpty());
    keys("ker");
    enter();
    std::vector<std::string> bobSaw;
    EXPECT_TRUE(SeesWhileLooping(bob, "PRIVMSG bob :six join marker", bobSaw));

    keys("now in the channel");
    enter();
    std::vector<std::string> channelSaw;
    ASSERT_TRUE(SeesWhileLooping(watcher, "PRIVMSG #s6 :now in the channel", channelSaw));
    // Finds the first thing said in the channel, not just the expected one. Had a piece such as
    // "ker" been sent there, it would come before "now in the channel" and be found here instead.
    const auto said = std::find_if(channelSaw.begin(), channelSaw.end(),
                                   [](const std::string& line) { return line.find(" PRIVMSG #s6 :") != std::string::npos; });
    ASSERT_NE(said, channelSaw.end());
    EXPECT_NE(said->find(":now in the channel"), std::string::npos) << "the channel first heard: " << *said;
}

}  // namespace
