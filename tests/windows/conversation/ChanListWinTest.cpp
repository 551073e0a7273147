/*
 * Drives the channel list window with the server's numeric replies and checks what its model
 * shows. 321 opens a listing, 322 adds an entry and 323 ends it; until then the window is disabled
 * and shows no rows. Filtering and sorting then work on the entries already received, so those
 * tests also check that nothing is sent. Shown and ShownUsers read the model after filter and
 * sort, which makes their order part of the comparison.
 */
#include "session/ServerConnection.h"

#include "lists/NotifyHandler.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"
#include "session/targets/ConnectionWindows.h"
#include "session/who/WhoQueue.h"
#include "settings/Server.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/conversation/ChanListWin.h"
#include "windows/forms/ColumnLayout.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>

namespace {

class ChanListWindow : public ConversationFixture {
protected:
    // Null until the first listing reply has created the window, so a test must feed one before
    // using the other helpers.
    TChanListWin* List() const { return server->ChannelList(); }

    // The shown rows as "name users topic".
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> rows;
        const ChanListModel& model = List()->Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const TChanInfo& entry = model.ShownEntry(row);
            rows.push_back(entry.name + " " + std::to_string(entry.users) + " " + entry.topic);
        }
        return rows;
    }

    std::vector<std::int64_t> ShownUsers() const
    {
        std::vector<std::int64_t> users;
        for (int row = 0; row < List()->Model().rowCount(); ++row)
            users.push_back(List()->Model().ShownEntry(row).users);
        return users;
    }

    // Plays a complete listing. Each entry is what follows the nick in a 322 reply, such as "#b 5
    // :Zeta" for name, users and topic.
    void Listing(const std::vector<std::string>& entries)
    {
        Feed(":srv 321 me Channel :Users  Name");
        for (const std::string& entry : entries)
            Feed(":srv 322 me " + entry);
        Feed(":srv 323 me :End of LIST");
    }

    void DoubleClickRow(int row)
    {
        // The handler acts on the current row, not on a mouse position, so the row is made current
        // before the handler is called directly.
        List()->List()->setCurrentIndex(List()->Model().index(row, 0));
        List()->ListDblClick();
    }
};

TEST_F(ChanListWindow, NothingIsShownBeforeTheEnd)
{
    EXPECT_EQ(List(), nullptr);
    Feed(":srv 321 me Channel :Users  Name");
    ASSERT_NE(List(), nullptr);
    EXPECT_TRUE(List()->isVisible());
    EXPECT_TRUE(List()->isWindow());
    EXPECT_EQ(List()->windowTitle(), QStringLiteral("Channel list"));
    EXPECT_FALSE(List()->isEnabled());
    EXPECT_EQ(List()->cursor().shape(), Qt::WaitCursor);
    Feed(":srv 322 me #a 5 :\x02" "bold\x02 topic");
    Feed(":srv 322 me #b many :no count");
    // Both entries have arrived, yet no rows are shown, because the model is filled only when 323
    // comes.
    EXPECT_EQ(List()->Model().rowCount(), 0);
    Feed(":srv 323 me :End of LIST");
    EXPECT_TRUE(List()->isEnabled());
    EXPECT_NE(List()->cursor().shape(), Qt::WaitCursor);
    // Codes are stripped; a count that is not a number is 0.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"#a 5 bold topic", "#b 0 no count"}));
    EXPECT_EQ(List()->Model().data(List()->Model().index(0, 2), Qt::DisplayRole).toString(),
              QStringLiteral("bold topic"));
    // Showing a listing must not itself ask for one, or each reply could set off another LIST.
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(ChanListWindow, FiltersWorkOnAllEntriesWithoutANewList)
{
    std::vector<std::string> entries;
    int atLeastTen = 0;
    for (int i = 0; i < 5000; ++i) {
        const int users = i % 23;
        // Counted while the entries are made, so the expected number follows the data. Users run
        // from 0 to 22; 217 full rounds with 13 matches each give 2821, and the last nine entries
        // add none.
        atLeastTen += users >= 10;
        entries.push_back("#c" + std::to_string(i) + " " + std::to_string(users) + (i % 2 ? " :Music all day" : " :talk"));
    }
    Listing(entries);
    ASSERT_EQ(List()->Model().rowCount(), 5000);
    List()->MinUsers()->setValue(10);
    List()->FilterClick();
    EXPECT_EQ(List()->Model().rowCount(), atLeastTen);
    for (const std::int64_t users : ShownUsers())
        EXPECT_GE(users, 10);
    // Together with the minimum still set, this leaves entries with exactly 10 users, those whose
    // number modulo 23 is 10. For instance, 4909 is 213 * 23 + 10. The name and topic filters are
    // typed in the other case on purpose.
    List()->MaxUsers()->setValue(10);
    List()->ChanName()->setText(QStringLiteral("C49"));
    List()->Topic()->setText(QStringLiteral("MUSIC"));
    List()->FilterClick();
    // Of #c49, #c490 to #c499 and #c4900 to #c4999, these have 10 users and an odd number.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"#c4909 10 Music all day", "#c493 10 Music all day",
                                                 "#c4955 10 Music all day"}));

    // The widest bounds and empty texts bring back all 5000 entries, which shows that a filter
    // hides entries and does not discard them.
    List()->MinUsers()->setValue(0);
    List()->MaxUsers()->setValue(99999);
    List()->ChanName()->clear();
    List()->Topic()->clear();
    List()->FilterClick();
    EXPECT_EQ(List()->Model().rowCount(), 5000);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(ChanListWindow, FilterAndSortFoldCaseAsShown)
{
    // UTF-8 names and topics, and one topic in Windows-1252.
    Listing({"#\xc3\x84" "b 1 :Stra\xc3\x9f" "e", "#\xc3\xa4" "a 2 :\xc3\x89T\xc3\x89", "#\xc3\x9c" "ber 3 :gr\xfc\xdf",
             "#uber 4 :plain"});
    // Names compare by code point after case folding: u is below ä and ä below ü. The two names
    // with ä are then decided by their next letter, a before b, although one was sent with a
    // capital.
    EXPECT_EQ(ShownUsers(), (std::vector<std::int64_t>{4, 2, 1, 3})) << "#uber, #\u00e4a, #\u00c4b, #\u00dcber";
    struct Case {
        const char* name;
        const char* topic;
        std::vector<std::int64_t> users;
    };
    // Case is folded but accents are not: "UBER" finds only #uber, and "über" only the name with
    // the umlaut. "GRÜ" has to match a topic that was sent in Windows-1252.
    const Case cases[] = {
        {"\u00fcber", "", {3}},
        {"\u00c4", "", {2, 1}},
        {"", "\u00e9t\u00e9", {2}},
        {"", "GR\u00dc", {3}},
        {"UBER", "", {4}},
    };
    for (const Case& c : cases) {
        List()->ChanName()->setText(QString::fromUtf8(c.name));
        List()->Topic()->setText(QString::fromUtf8(c.topic));
        List()->FilterClick();
        EXPECT_EQ(ShownUsers(), c.users) << c.name << c.topic;
    }
}

TEST_F(ChanListWindow, MaxUsersStartsAt99999)
{
    // 150000 users is above the starting maximum, so #big is filtered out although the user has
    // set no filter.
    Listing({"#big 150000 :huge", "#small 3 :tiny"});
    EXPECT_EQ(List()->MinUsers()->value(), 0);
    EXPECT_EQ(List()->MaxUsers()->value(), 99999);
    EXPECT_EQ(Shown(), std::vector<std::string>{"#small 3 tiny"});
}

TEST_F(ChanListWindow, RefilteringKeepsTheScrollPosition)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 500; ++i)
        entries.push_back("#c" + std::to_string(1000 + i) + " 5 :t");
    Listing(entries);
    List()->resize(600, 300);
    // The view lays out its rows lazily. Doing it now gives the scroll bar its range, without
    // which the value 100 would be cut down.
    List()->List()->doItemsLayout();
    QScrollBar* scroll = List()->List()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 100);
    scroll->setValue(100);
    List()->FilterClick();
    EXPECT_EQ(scroll->value(), 100);
}

TEST_F(ChanListWindow, ColumnClicksSortAndFlip)
{
    Listing({"#b 5 :Zeta", "#A 10 :alpha", "#c 1 :Beta"});
    QHeaderView& header = *List()->List()->horizontalHeader();
    // No stored layout: by channel, ascending, without regard to case.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"#A 10 alpha", "#b 5 Zeta", "#c 1 Beta"}));
    struct Step {
        int column;
        int sortColumn;
        bool ascending;
        std::vector<std::int64_t> users;
    };
    // The steps build on each other: the first click on a column sorts it ascending and a second
    // click on the same column flips it. Moving to another column starts ascending again. By topic
    // the order is alpha, Beta, Zeta, which is 10, 1, 5 users.
    const std::vector<Step> steps{
        {ColumnUsers, ColumnUsers, true, {1, 5, 10}},
        {ColumnUsers, ColumnUsers, false, {10, 5, 1}},
        {ColumnTopic, ColumnTopic, true, {10, 1, 5}},
        {ColumnTopic, ColumnTopic, false, {5, 1, 10}},
        {ColumnChannel, ColumnChannel, true, {10, 5, 1}},
    };
    for (const Step& step : steps) {
        List()->ListColumnClick(step.column);
        EXPECT_EQ(List()->SortColumn(), step.sortColumn);
        EXPECT_EQ(List()->SortAscending(), step.ascending);
        EXPECT_EQ(header.sortIndicatorSection(), step.sortColumn);
        EXPECT_EQ(header.sortIndicatorOrder(), step.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        EXPECT_EQ(ShownUsers(), step.users) << step.column;
    }
    // The filter keeps the order.
    List()->ListColumnClick(ColumnUsers);
    // Filtering rebuilds the shown rows, so the chosen order has to be applied again; otherwise
    // they would fall back to the order of arrival.
    List()->FilterClick();
    EXPECT_EQ(ShownUsers(), (std::vector<std::int64_t>{1, 5, 10}));
}

TEST_F(ChanListWindow, TheSortAndColumnsComeBackFromTheStore)
{
    Listing({"#b 5 :x", "#a 1 :y"});
    List()->ListColumnClick(ColumnUsers);
    // The second click makes the order descending. That differs from the start state, so the new
    // window below can only have it from the store.
    List()->ListColumnClick(ColumnUsers);
    List()->List()->horizontalHeader()->resizeSection(ColumnChannel, 140);
    List()->close();
    const TChanListWin again(*server);
    EXPECT_EQ(again.SortColumn(), ColumnUsers);
    EXPECT_FALSE(again.SortAscending());
    EXPECT_EQ(again.List()->horizontalHeader()->sectionSize(ColumnChannel), 140);
}

TEST_F(ChanListWindow, DoubleClickJoinsOnlyAListedChannel)
{
    // Only # and & start a channel name here, which makes "+modeless" a name that must not be
    // joined.
    Connection().Session().ChanTypes = "#&";
    Listing({"#ok 3 :fine", "&local 2 :fine", "0 9 :leaves everything", "#a,#b 8 :two", "+modeless 7 :other type"});
    List()->ListColumnClick(ColumnUsers);
    // By users: &local, #ok, +modeless, #a,#b, 0.
    Sent();
    List()->ListDblClick();
    EXPECT_EQ(Sent(), std::vector<std::string>{}) << "no current row";
    // One entry for each row in order of users. "JOIN 0" would leave every channel, and "#a,#b"
    // would join two at once, so neither name may be sent as it stands.
    const std::vector<std::vector<std::string>> joins{
        {"JOIN &local"}, {"JOIN #ok"}, {}, {}, {}};
    for (int row = 0; row < 5; ++row) {
        DoubleClickRow(row);
        EXPECT_EQ(Sent(), joins[static_cast<std::size_t>(row)]) << List()->Model().ShownEntry(row).name;
    }
    List()->RefreshClick();
    EXPECT_EQ(Sent(), std::vector<std::string>{"LIST"});
}

TEST_F(ChanListWindow, AListingWithout321OrCutShortStillEnds)
{
    // Some servers leave out 321, so the first 322 has to open the window and start the listing
    // itself.
    Feed(":srv 322 me #first 4 :no 321");
    ASSERT_NE(List(), nullptr);
    EXPECT_TRUE(List()->isVisible());
    EXPECT_FALSE(List()->isEnabled());
    Feed(":srv 323 me :End of LIST");
    EXPECT_EQ(Shown(), std::vector<std::string>{"#first 4 no 321"});
    // A refresh without 321 replaces the entries instead of adding to them.
    Feed(":srv 322 me #second 2 :again");
    Feed(":srv 323 me :End of LIST");
    EXPECT_EQ(Shown(), std::vector<std::string>{"#second 2 again"});

    // The link goes between 321 and 323.
    Feed(":srv 321 me Channel :Users  Name");
    Feed(":srv 322 me #third 1 :cut");
    EXPECT_FALSE(List()->isEnabled());
    // No 323 can come once the link is gone, so the disconnect ends the listing. The window is
    // usable again and shows the entries received so far.
    Connection().OnDisconnected(false);
    EXPECT_TRUE(List()->isEnabled());
    EXPECT_NE(List()->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(Shown(), std::vector<std::string>{"#third 1 cut"});
}

}  // namespace
