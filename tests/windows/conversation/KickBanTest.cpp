/*
 * Opens the kick and ban dialog from a channel window and compares the lines queued for the
 * server. The dialog is modal, so each test first registers with WhenModal what is to happen
 * inside it and then opens it. Some tests feed server lines meanwhile, so members, or the window
 * itself, disappear before a button is clicked.
 */
#include "tests/windows/ConversationTestSupport.h"

#include "session/IRCSession.h"
#include "windows/conversation/KickBanWin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class KickBan : public ConversationFixture {
protected:
    // joe came with his user@host, bob only from the names.
    TChanWin* Channel()
    {
        TChanWin* chan = Join("#t", "@me bob");
        Feed(":joe!~jd@pc1.sales.example.org JOIN #t");
        Select(*chan, {"bob", "joe"});
        // Discards what joining has queued, so that later checks see only what the dialog sends.
        Sent();
        return chan;
    }
};

TEST_F(KickBan, EachButtonWithTheChosenMask)
{
    struct Case {
        int mask;
        std::string button;
        std::vector<std::string> lines;
    };
    // No address is known for bob, so his bare nick is banned whatever the mask. For joe the mask
    // decides: 2 gives *!*jd@ with the full host, 5 only the domain. The ban goes out before the
    // kick.
    const std::vector<Case> table{
        {0, "kick", {"KICK #t bob,joe :go away"}},
        {2, "kickban", {"MODE #t +bb bob *!*jd@pc1.sales.example.org", "KICK #t bob,joe :go away"}},
        {5, "ban", {"MODE #t +bb bob *!*@*.sales.example.org"}},
        {4, "ban", {"MODE #t +bb bob *!*@pc1.sales.example.org"}},
        {1, "ban", {"MODE #t +bb bob joe!*jd@*.sales.example.org"}},
        {3, "cancel", {}},
    };
    TChanWin* chan = Channel();
    for (const Case& c : table) {
        WhenModal<TKickBanWin>([&c](TKickBanWin& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kick/ban user(s)"));
            // Checked in every round: the mask chosen in the last one is not remembered.
            EXPECT_EQ(dialog.MaskKind(), 4);
            dialog.ReasonEdit()->setText(QStringLiteral("go away"));
            dialog.Mask(c.mask)->setChecked(true);
            QPushButton* button = c.button == "kick"      ? dialog.KickButton()
                                  : c.button == "kickban" ? dialog.KickBanButton()
                                  : c.button == "ban"     ? dialog.BanButton()
                                                          : dialog.CancelButton();
            button->click();
        });
        MenuItem(chan->UserListMenu(), "&Operator commands|&Kick/ban...")->trigger();
        EXPECT_EQ(Sent(), c.lines) << c.mask << " " << c.button;
    }
}

TEST_F(KickBan, BansInBatchesOfTheServersModes)
{
    TChanWin* chan = Join("#t", "@me a b c d");
    // Four bans at three modes a line make one line of three and one of a single ban.
    Connection().Session().Modes = 3;
    Select(*chan, {"a", "b", "c", "d"});
    Sent();
    WhenModal<TKickBanWin>([](TKickBanWin& dialog) { dialog.BanButton()->click(); });
    chan->KickMenuClick();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"MODE #t +bbb a b c", "MODE #t +b d"}));
}

TEST_F(KickBan, OwnKickWhileTheDialogIsOpenSendsNothing)
{
    TChanWin* chan = Channel();
    WhenModal<TKickBanWin>([this](TKickBanWin& dialog) {
        Feed(":op!o@h KICK #t me :out");
        // Drops anything the kick itself has queued, leaving only the effect of the button.
        Sent();
        dialog.KickBanButton()->click();
    });
    chan->KickMenuClick();
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    // The window stays, with its members and grey input.
    ASSERT_EQ(Chan("#t"), chan);
    EXPECT_EQ(Rows(*chan), (std::vector<std::string>{"bob", "joe", "me"}));
}

TEST_F(KickBan, KickedNickIsNoLongerActedOn)
{
    TChanWin* chan = Channel();
    WhenModal<TKickBanWin>([this](TKickBanWin& dialog) {
        Feed(":op!o@h KICK #t joe :out");
        dialog.KickButton()->click();
    });
    chan->KickMenuClick();
    // The nicks are looked at again on the click, so joe is left out. An empty reason still sends
    // the colon.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"KICK #t bob :"}));
}

TEST_F(KickBan, WindowFreedWhileTheDialogIsOpen)
{
    QPointer<TChanWin> chan = Channel();
    QPointer<TKickBanWin> open;
    WhenModal<TKickBanWin>([&, this](TKickBanWin& dialog) {
        open = &dialog;
        // The own PART echo closes the window, which is freed in this loop
        // and takes the dialog with it.
        Feed(":me!me@my.host PART #t :bye");
        // The dialog is the timer's context object, so the click is dropped if the dialog is freed
        // within the 50 ms.
        QTimer::singleShot(50, &dialog, [&dialog] { dialog.KickBanButton()->click(); });
    });
    chan->KickMenuClick();
    EXPECT_TRUE(chan.isNull());
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

}  // namespace
