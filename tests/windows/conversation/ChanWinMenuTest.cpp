/*
 * Runs the user list's commands on a set of selected nicks and compares the exact lines sent. Each
 * test selects nicks, drops earlier output with Sent(), triggers an item and reads Sent() again.
 * Mode changes and kicks are split by the session's Modes limit, WHOIS and CTCP requests go out in
 * groups of three, and the remaining commands work nick by nick.
 */
#include "tests/windows/ConversationTestSupport.h"

#include "session/IRCSession.h"

namespace {

class ChanWinMenu : public ConversationFixture {
protected:
    // Seven members besides the own nick, n1 to n7 in list order.
    TChanWin* Channel() { return Join("#t", "me n1 n2 n3 n4 n5 n6 n7"); }

    // Gives n1 up to the count, in the order Channel() lists them; a count above 7 would name
    // nicks that aren't in the channel.
    static std::vector<std::string> First(int count)
    {
        std::vector<std::string> nicks;
        for (int i = 1; i <= count; ++i)
            nicks.push_back("n" + std::to_string(i));
        return nicks;
    }
};

TEST_F(ChanWinMenu, BatchesOfTheServersModes)
{
    struct Case {
        // The menu path, with the submenu before the bar.
        std::string item;
        int selected;
        int modes;
        std::vector<std::string> lines;
    };
    // Seven nicks with a limit of 3 make groups of 3, 3 and 1, and the mode letter is repeated
    // once for each nick in the line, as in +ooo.
    const std::vector<Case> table{
        {"&Operator commands|&Op", 1, 3, {"MODE #t +o n1"}},
        {"&Operator commands|&Op", 3, 3, {"MODE #t +ooo n1 n2 n3"}},
        {"&Operator commands|&Op", 7, 3, {"MODE #t +ooo n1 n2 n3", "MODE #t +ooo n4 n5 n6", "MODE #t +o n7"}},
        {"&Operator commands|&Deop", 3, 1, {"MODE #t -o n1", "MODE #t -o n2", "MODE #t -o n3"}},
        {"&Operator commands|&Voice", 7, 1,
         {"MODE #t +v n1", "MODE #t +v n2", "MODE #t +v n3", "MODE #t +v n4", "MODE #t +v n5", "MODE #t +v n6",
          "MODE #t +v n7"}},
        // A limit below 1 still gives one nick per line.
        {"&Operator commands|&Unvoice", 3, 0, {"MODE #t -v n1", "MODE #t -v n2", "MODE #t -v n3"}},
        {"&Operator commands|&Unvoice", 1, 0, {"MODE #t -v n1"}},
        {"&Operator commands|&Deop", 7, 0,
         {"MODE #t -o n1", "MODE #t -o n2", "MODE #t -o n3", "MODE #t -o n4", "MODE #t -o n5", "MODE #t -o n6",
          "MODE #t -o n7"}},
    };
    TChanWin* chan = Channel();
    for (const Case& c : table) {
        // The limit is set straight on the session, so it can change from row to row while the
        // channel stays open.
        Connection().Session().Modes = c.modes;
        Select(*chan, First(c.selected));
        Sent();
        QAction* item = MenuItem(chan->UserListMenu(), c.item);
        ASSERT_NE(item, nullptr) << c.item;
        // No reply is ever fed in, so the nicks keep their status and the rows don't influence
        // each other.
        item->trigger();
        EXPECT_EQ(Sent(), c.lines) << c.item << " " << c.selected << " nicks, MODES " << c.modes;
    }
}

TEST_F(ChanWinMenu, KickBatchesOfTheServersModes)
{
    struct Case {
        int selected;
        int modes;
        std::vector<std::string> lines;
    };
    // Kicks follow the same limit, but the nicks are joined by commas and the reason is repeated
    // on each line. A limit of 0 again counts as 1, so three nicks need three lines.
    const std::vector<Case> table{
        {1, 3, {"KICK #t n1 :bye"}},
        {3, 3, {"KICK #t n1,n2,n3 :bye"}},
        {7, 3, {"KICK #t n1,n2,n3 :bye", "KICK #t n4,n5,n6 :bye", "KICK #t n7 :bye"}},
        {3, 1, {"KICK #t n1 :bye", "KICK #t n2 :bye", "KICK #t n3 :bye"}},
        {3, 0, {"KICK #t n1 :bye", "KICK #t n2 :bye", "KICK #t n3 :bye"}},
    };
    TChanWin* chan = Channel();
    for (const Case& c : table) {
        Connection().Session().Modes = c.modes;
        Select(*chan, First(c.selected));
        Sent();
        // Called directly with a reason, without going through a menu item.
        chan->KickSelected("bye");
        EXPECT_EQ(Sent(), c.lines) << c.selected << " nicks, MODES " << c.modes;
    }
}

TEST_F(ChanWinMenu, BatchesOfThree)
{
    struct Case {
        std::string item;
        int selected;
        std::vector<std::string> lines;
    };
    // The group size is three here without any limit being set on the session. The literals are
    // split before CLIENTINFO and FINGER because C and F are hex digits, which the \x01 escape
    // would swallow; V and T aren't, so VERSION and TIME can follow directly.
    const std::vector<Case> table{
        // One nick goes through the interpreter, whose WHOIS asks WHO first.
        {"&Whois", 1, {"WHO n1"}},
        {"&Whois", 3, {"WHOIS n1,n2,n3"}},
        {"&Whois", 7, {"WHOIS n1,n2,n3", "WHOIS n4,n5,n6", "WHOIS n7"}},
        {"C&TCP|&Version", 1, {"PRIVMSG n1 :\x01VERSION\x01"}},
        {"C&TCP|&Version", 7,
         {"PRIVMSG n1,n2,n3 :\x01VERSION\x01", "PRIVMSG n4,n5,n6 :\x01VERSION\x01", "PRIVMSG n7 :\x01VERSION\x01"}},
        {"C&TCP|&Client info", 3, {"PRIVMSG n1,n2,n3 :\x01" "CLIENTINFO\x01"}},
        {"C&TCP|&Finger", 3, {"PRIVMSG n1,n2,n3 :\x01" "FINGER\x01"}},
        {"C&TCP|&Time", 7,
         {"PRIVMSG n1,n2,n3 :\x01TIME\x01", "PRIVMSG n4,n5,n6 :\x01TIME\x01", "PRIVMSG n7 :\x01TIME\x01"}},
        // Sent at once, never queued; without a link it goes nowhere.
        {"C&TCP|&Ping", 3, {}},
        {"&DNS", 3, {"WHO n1", "WHO n2", "WHO n3"}},
        // Without a known user@host the interpreter looks the nick up.
        {"&Ignore", 1, {"WHO n1"}},
        {"&Ignore", 3, {"WHO n1", "WHO n2", "WHO n3"}},
        {"Open a &query...", 3, {}},
    };
    TChanWin* chan = Channel();
    for (const Case& c : table) {
        Select(*chan, First(c.selected));
        // Emptied after selecting, so that just the item's own lines are compared.
        Sent();
        QAction* item = MenuItem(chan->UserListMenu(), c.item);
        ASSERT_NE(item, nullptr) << c.item;
        item->trigger();
        EXPECT_EQ(Sent(), c.lines) << c.item << " " << c.selected << " nicks";
    }
}

TEST_F(ChanWinMenu, SlapEachSelectedNick)
{
    TChanWin* chan = Channel();
    Select(*chan, First(3));
    Sent();
    MenuItem(chan->UserListMenu(), "Sla&p!")->trigger();
    const std::vector<std::string> lines = Sent();
    // Stops the test before the loop can index past the end.
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 succeeds only at the very start, so this checks a prefix and leaves
    // the rest of the slap text open. Index 0 belongs to n1, hence the i + 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].rfind("PRIVMSG #t :\x01" "ACTION slaps n" + std::to_string(i + 1) + " around a bit with ", 0),
                  0u)
            << lines[i];
}

TEST_F(ChanWinMenu, IgnoreUsesTheKnownUserHost)
{
    TChanWin* chan = Channel();
    // A JOIN carries the full user@host, whereas n1 is known only by nick from the list of names.
    Feed(":joe!~jd@pc1.example.org JOIN #t");
    Select(*chan, {"joe", "n1"});
    Sent();
    // Counting from the present size keeps the check independent of entries that are already
    // there.
    const std::size_t before = Preferences.GetIgnore().Count();
    MenuItem(chan->UserListMenu(), "&Ignore")->trigger();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"WHO n1"}));
    // The one new entry is joe's; n1 isn't added yet, since its WHO has had no answer.
    EXPECT_EQ(Preferences.GetIgnore().Count(), before + 1);
}

TEST_F(ChanWinMenu, NotifyAndQueriesForEachNick)
{
    TChanWin* chan = Channel();
    Select(*chan, First(3));
    MenuItem(chan->UserListMenu(), "&Add to notify list")->trigger();
    std::vector<std::string> notified;
    for (std::size_t i = 0; i < Preferences.GetNotify().Count(); ++i)
        notified.push_back(Preferences.GetNotify().Get(i)->Nick);
    // The whole list is compared, so it has to be empty at the start and to keep the order of the
    // selection.
    EXPECT_EQ(notified, First(3));

    // Uses the selection made above, which the notify command has to leave in place.
    MenuItem(chan->UserListMenu(), "Open a &query...")->trigger();
    for (const std::string& nick : First(3))
        EXPECT_NE(Query(nick), nullptr) << nick;
    // The last one opened is in front.
    EXPECT_EQ(frame.ActiveChild(), Query("n3"));
}

TEST_F(ChanWinMenu, DoubleClickRunsTheActionForEachSelectedNick)
{
    Preferences.GetDblClickAction(DblClickNickList).Kind = DblClickCallCommand;
    // The nick takes the place of %s, once for each selected row.
    Preferences.GetDblClickAction(DblClickNickList).Command = "QUOTE PRIVMSG %s :hi";
    TChanWin* chan = Channel();
    // Two nicks that aren't neighbours, so that running over the rows between them would show up
    // as extra lines.
    Select(*chan, {"n2", "n5"});
    Sent();
    chan->UsersDblClick();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"PRIVMSG n2 :hi", "PRIVMSG n5 :hi"}));
}

TEST_F(ChanWinMenu, ItemsDisabledWithoutSelection)
{
    TChanWin* chan = Channel();
    Select(*chan, {});
    // Nothing opens the menu here, so the update of its items is called by hand.
    chan->Users()->EnableMenuItems();
    // Covers the top-level entries, submenus included; separators have no state worth checking.
    for (QAction* item : chan->UserListMenu()->actions())
        if (!item->isSeparator()) {
            EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
        }
    // The video-chat item is there only with the bridge.
    EXPECT_FALSE(MenuItem(chan->UserListMenu(), "&Video chat...")->isVisible());
}

}  // namespace
