// The channel model on a connection: names lists, members joining,
// leaving and changing, the routing of their events, kicks, topics, and
// what the nick list's view is told.
#include "tests/session/ModelTestSupport.h"

#include "irc/HostMask.h"
#include "lists/IgnoreMgr.h"
#include "session/IRCSession.h"
#include "session/targets/ConnectionWindows.h"
#include "session/targets/QuitLine.h"
#include "session/who/WhoQueue.h"

#include <gtest/gtest.h>

namespace {

// One channel's 353 replies and what must come of them: the members with their prefix characters
// in list order, and the counts as the view was given them.
struct NamesCase {
    const char* name;
    std::vector<std::string> replies;
    std::string members;
    std::string stats;
};

TEST(ChannelModel, NamesRepliesMakeOneSortedList)
{
    PrefsGuard prefs;
    // 0 sorts by nick alone, with letter case ignored; 1 sorts by rank first and then by nick.
    Preferences.SetNickSort(0);
    // Prefix characters are read from the front of a name, five at most. "++++++x" has six: five
    // are taken, all the same voice bit, and the sixth starts the nick "+x", shown as "++x". In
    // the last case only members with op count as ops: "@+a" and "@f" make 2, while "~b" and "&c"
    // do not count.
    const NamesCase cases[] = {
        {"two prefixes", {"@+nick"}, "@+nick", "1 users, 1 ops"},
        {"all five prefixes", {"~&@%+nick"}, "~&@%+nick", "1 users, 1 ops"},
        {"at most five prefixes are taken", {"++++++x"}, "++x", "1 users"},
        {"blanks in a row and a trailing blank", {"a  b "}, "a b", "2 users"},
        {"a name of prefixes alone adds nothing", {"@ ~", "b"}, "b", "1 users"},
        {"two replies are one list, sorted by nick, case ignored", {"b C", "a"}, "a b C", "3 users"},
        {"nicks alike in their first eight letters, and one the start of another",
         {"longnickB LONGNICKa longnick longnic longnickaa"}, "longnic longnick LONGNICKa longnickaa longnickB",
         "5 users"},
        {"a name already there takes the new bits", {"a", "@A"}, "@a", "1 users, 1 ops"},
        {"op and voice count once; owner without op does not", {"@+a ~b &c %d +e @f"}, "@+a ~b &c %d +e @f",
         "6 users, 2 ops"},
    };
    for (const NamesCase& c : cases) {
        ModelRig rig;
        ChannelModel& channel = rig.Join("#c");
        for (const std::string& reply : c.replies)
            rig.Feed(":srv 353 me = #c :" + reply);
        rig.Feed(":srv 366 me #c :End of NAMES list");
        EXPECT_EQ(Members(channel), c.members) << c.name;
        EXPECT_EQ(rig.models.ViewOf(channel)->stats, c.stats) << c.name;
        EXPECT_TRUE(channel.NamesDone()) << c.name;
    }
}

// Sorts by rank, from "~" through "&", "@", "%" and "+" to no prefix, and by nick within a rank,
// which puts a before v.
TEST(ChannelModel, RankOrderAndTheOwnIcon)
{
    PrefsGuard prefs;
    Preferences.SetNickSort(1);
    ModelRig rig;
    ChannelModel& channel = rig.JoinWith("#c", "v +b @c ~d &e %f a");
    EXPECT_EQ(Members(channel), "~d &e @c %f +b a v");

    // The highest rank decides the icon: "@+me" gives 0 like "@me", and "~@me" gives 3 like "~me".
    // A list without the own nick gives 4, as for a member without a prefix.
    const std::pair<const char*, int> icons[] = {
        {"~me", 3}, {"&me", 2}, {"@me", 0}, {"%me", 5}, {"+me", 1}, {"me", 4}, {"other", 4}, {"@+me", 0}, {"~@me", 3},
    };
    for (const auto& [names, icon] : icons) {
        ModelRig each;
        EXPECT_EQ(each.JoinWith("#c", names).OwnStatusIcon(), icon) << names;
    }
}

// The first 353 after a finished list opens a new one and the next adds to it. The model answers
// from the new list at once, while the view's list changes over at the 366.
TEST(ChannelModel, ANewNamesListReplacesTheOldOneAtItsEnd)
{
    ModelRig rig;
    ChannelModel& channel = rig.JoinWith("#c", "a b");
    rig.Feed(":srv 353 me = #c :x");
    // The new list so far is the model's; the view keeps the old one.
    EXPECT_EQ(Members(channel), "x");
    EXPECT_EQ(channel.Users().rowCount(), 2);
    EXPECT_FALSE(channel.NamesDone());
    rig.Feed(":srv 353 me = #c :y");
    rig.Feed(":srv 366 me #c :End of NAMES list");
    EXPECT_EQ(Members(channel), "x y");
    EXPECT_EQ(channel.Users().rowCount(), 2);
    EXPECT_EQ(channel.Users().UserAtRow(0)->Nick, "x");
    // A 366 with no list open changes nothing.
    rig.Feed(":srv 366 me #c :End of NAMES list");
    EXPECT_EQ(Members(channel), "x y");
}

// What the nick list's view is told, one entry per signal.
struct ViewRecorder {
    explicit ViewRecorder(NickList& list) : list_(list)
    {
        // Comes after the insertion, so the new row can be read already.
        QObject::connect(&list, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int) {
            seen.push_back("insert " + Nick(first));
        });
        // Listens before the removal, because afterwards the row's nick could not be read.
        QObject::connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved,
                         [this](const QModelIndex&, int first, int) { seen.push_back("remove " + Nick(first)); });
        QObject::connect(&list, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                             // Qt counts the destination before the move: with three rows, the
                             // first going to the end is "move 0 before 3".
                             seen.push_back("move " + std::to_string(from) + " before " + std::to_string(to));
                         });
        QObject::connect(&list, &QAbstractItemModel::modelReset, [this] { seen.push_back("reset"); });
        QObject::connect(&list, &QAbstractItemModel::layoutChanged, [this] { seen.push_back("layout"); });
    }
    // The rows as the view reads them, "@" marking an operator's.
    std::string Rows() const
    {
        std::string rows;
        for (int row = 0; row < list_.rowCount(); ++row) {
            const QModelIndex index = list_.index(row);
            // Only the operator bit is looked at, so a voice or owner shows here without a mark.
            const bool op = list_.data(index, NickList::ModesRole).toUInt() & USER_OP;
            rows += (row ? " " : "") + std::string(op ? "@" : "") + list_.data(index).toString().toStdString();
        }
        return rows;
    }

    std::vector<std::string> seen;

private:
    std::string Nick(int row) const { return list_.UserAtRow(row) ? list_.UserAtRow(row)->Nick : "?"; }

    NickList& list_;
};

// A single event must reach the view as one precise change, so that it need not rebuild, and a
// whole names list as one reset.
TEST(ChannelModel, TheViewGetsOneChangePerEventAndOneResetPerList)
{
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> seen;
        std::string rows;
    };
    PrefsGuard prefs;
    Preferences.SetNickSort(1);
    // Each case starts from "@op amy dan". Renaming amy at row 1 to zed puts her past dan, "move 1
    // before 3". Op for dan at row 2 puts him ahead of op by nick, "move 2 before 0". When op
    // loses the rank, the nicks alone decide and the row goes to the end, "move 0 before 3". A
    // rename that keeps its place sends none of the recorded signals.
    const Case cases[] = {
        {"join at its sorted place", ":bob!b@h JOIN #c", {"insert bob"}, "@op amy bob dan"},
        {"part where found", ":amy!a@h PART #c :bye", {"remove amy"}, "@op dan"},
        {"quit", ":dan!d@h QUIT :gone", {"remove dan"}, "@op amy"},
        {"kick", ":op!o@h KICK #c amy :out", {"remove amy"}, "@op dan"},
        {"nick change moves one", ":amy!a@h NICK zed", {"move 1 before 3"}, "@op dan zed"},
        {"nick change in place", ":dan!d@h NICK Dan", {}, "@op amy Dan"},
        {"op moves up", ":op!o@h MODE #c +o dan", {"move 2 before 0"}, "@dan @op amy"},
        {"deop moves down", ":op!o@h MODE #c -o op", {"move 0 before 3"}, "amy dan op"},
        {"a ban moves nobody", ":op!o@h MODE #c +b *!*@x", {}, "@op amy dan"},
        {"a new names list stays unseen until its end", ":srv 353 me = #c :x y", {}, "@op amy dan"},
    };
    for (const Case& c : cases) {
        ModelRig rig;
        ChannelModel& channel = rig.JoinWith("#c", "amy @op dan");
        ViewRecorder view(channel.Users());
        rig.Feed(c.line);
        EXPECT_EQ(view.seen, c.seen) << c.name;
        EXPECT_EQ(view.Rows(), c.rows) << c.name;
    }

    ModelRig rig;
    ChannelModel& channel = rig.Join("#c");
    ViewRecorder view(channel.Users());
    // While the list is open, joins and parts work on it unseen: b and a come in, bob joins, a
    // leaves, and the second reply adds c. The view gets the result in one reset as "@c b bob".
    rig.Feed(":srv 353 me = #c :b a");
    rig.Feed(":bob!b@h JOIN #c");
    rig.Feed(":a!a@h PART #c");
    rig.Feed(":srv 353 me = #c :@c");
    EXPECT_TRUE(view.seen.empty());
    EXPECT_EQ(view.Rows(), "");
    rig.Feed(":srv 366 me #c :End of NAMES list");
    EXPECT_EQ(view.seen, std::vector<std::string>{"reset"});
    EXPECT_EQ(view.Rows(), "@c b bob");

    Preferences.SetNickSort(0);
    // Sorting again keeps the members and only reorders them, so the view hears of a layout change
    // and not of a reset.
    channel.SortUsers();
    EXPECT_EQ(view.Rows(), "b bob @c");
    EXPECT_EQ(view.seen.back(), "layout");
}

// One channel through the steps in turn: nicks alike in their first eight
// letters, moved by ranks and renames, leave and join among each other.
TEST(ChannelModel, MembersAlikeInTheirFirstEightLettersKeepTheirOrder)
{
    struct Step {
        std::string line;
        std::vector<std::string> seen;
        std::string members;
    };
    PrefsGuard prefs;
    Preferences.SetNickSort(1);
    ModelRig rig;
    ChannelModel& channel =
        rig.JoinWith("#c", "longnickB LONGNICKa longnick longnic longnickaa @longnickC +longnickD zz");
    // Most of the nicks share "longnick", so their order hangs on what follows the eighth letter,
    // compared without case: LONGNICKa, longnickaa, longnickB. A nick that is the start of another
    // comes first.
    ASSERT_EQ(Members(channel), "@longnickC +longnickD longnic longnick LONGNICKa longnickaa longnickB zz");
    ViewRecorder view(channel.Users());
    // Rows count from 0 in the list left by the step before. In the first step longnickaa is at
    // row 5 and, as an op, comes before longnickC at row 0. In the third, longnic at row 3 becomes
    // longnickZZ and goes in front of zz at row 7; with its old row gone it ends at row 6.
    const Step steps[] = {
        {":op!o@h MODE #c +o longnickaa", {"move 5 before 0"},
         "@longnickaa @longnickC +longnickD longnic longnick LONGNICKa longnickB zz"},
        {":longnickB!b@h NICK longnick0", {"move 6 before 5"},
         "@longnickaa @longnickC +longnickD longnic longnick longnick0 LONGNICKa zz"},
        {":longnic!c@h NICK longnickZZ", {"move 3 before 7"},
         "@longnickaa @longnickC +longnickD longnick longnick0 LONGNICKa longnickZZ zz"},
        {":op!o@h MODE #c -o longnickC", {"move 1 before 6"},
         "@longnickaa +longnickD longnick longnick0 LONGNICKa longnickC longnickZZ zz"},
        {":longnickD!d@h QUIT :gone", {"remove longnickD"},
         "@longnickaa longnick longnick0 LONGNICKa longnickC longnickZZ zz"},
        {":longnickA1!x@h JOIN #c", {"insert longnickA1"},
         "@longnickaa longnick longnick0 LONGNICKa longnickA1 longnickC longnickZZ zz"},
        {":LONGNICKA!a@h PART #c", {"remove LONGNICKa"},
         "@longnickaa longnick longnick0 longnickA1 longnickC longnickZZ zz"},
        {":op!o@h MODE #c +v longnick0", {"move 2 before 1"},
         "@longnickaa +longnick0 longnick longnickA1 longnickC longnickZZ zz"},
    };
    for (const Step& step : steps) {
        view.seen.clear();
        rig.Feed(step.line);
        EXPECT_EQ(view.seen, step.seen) << step.line;
        EXPECT_EQ(Members(channel), step.members) << step.line;
    }

    Preferences.SetNickSort(0);
    channel.SortUsers();
    EXPECT_EQ(Members(channel), "longnick +longnick0 longnickA1 @longnickaa longnickC longnickZZ zz");
    // Sorted by nick, a new op keeps its place.
    rig.Feed(":op!o@h MODE #c +o longnickZZ");
    rig.Feed(":longnick00!x@h JOIN #c");
    // The new nick is already listed. One longnick remains and the longnickC entry is gone, so the
    // nick is not listed twice.
    rig.Feed(":longnickC!c@h NICK longnick");
    EXPECT_EQ(Members(channel), "longnick +longnick0 longnick00 longnickA1 @longnickaa @longnickZZ zz");
}

TEST(ChannelModel, TheWhoAfterAJoinOnlyForSmallChannels)
{
    PrefsGuard prefs;
    Preferences.SetWhoOnJoin(true);
    Preferences.SetWhoOnJoinMaxUsers(150);
    // The limit itself is too many: 149 members get the WHO, 150 do not.
    for (const int users : {149, 150}) {
        ModelRig rig;
        ChannelModel& channel = rig.Join("#c");
        rig.Forget();
        std::string names;
        for (int i = 0; i < users; ++i)
            names += "n" + std::to_string(i) + " ";
        rig.Feed(":srv 353 me = #c :" + names);
        rig.Feed(":srv 366 me #c :End of NAMES list");
        const bool small = users < 150;
        EXPECT_EQ(rig.Queued(), small ? std::vector<std::string>{"WHO #c"} : std::vector<std::string>{}) << users;
        ASSERT_EQ(rig.connection->Who().Actions().size(), small ? 1u : 0u) << users;
        if (small) {
            EXPECT_EQ(rig.connection->Who().Actions().front().Kind, WHO_SILENT_CHANNEL);
        }
        // Cleared for the large channel as well, so the join's one chance for a WHO is used up.
        EXPECT_FALSE(channel.State().IsSet(CHAN_JUST_JOINED));

        // A later /NAMES of the channel sends none.
        rig.Feed(":srv 353 me = #c :a");
        rig.Feed(":srv 366 me #c :End of NAMES list");
        // The WHO was read from Queued above; the rig's queue then shows only newer lines.
        EXPECT_TRUE(rig.Queued().empty()) << users;
    }
}

TEST(ChannelModel, EventsGoWhereTheEventDisplaySays)
{
    struct Case {
        // Index into the server's EventDisplay: join, part, quit, kick and nick change from 0 to
        // 4.
        std::size_t category;
        std::string line;
        std::string shown;  // label|text|kind|nf
    };
    const Case cases[] = {
        {0, ":bob!b@b.host JOIN #c", "-|bob (b@b.host) has joined #c|Join|nf"},
        {1, ":bob!b@b.host PART #c :bye", "-|bob (b@b.host) has left #c (bye)|Part|nf"},
        {2, ":bob!b@b.host QUIT :gone", "-|bob (b@b.host) has quit #c (gone)|Quit|nf"},
        {3, ":op!o@h KICK #c bob :out", "-|bob has been kicked out #c by op (out)|Kick|nf"},
        {4, ":bob!b@b.host NICK robert", "-|bob is now known as robert|NickChange|nf"},
    };
    for (const Case& c : cases)
        for (const std::uint32_t display : {0u, 1u, 2u}) {
            ModelRig rig;
            // 0 shows the event in the channel, 1 in the server window, 2 in neither of the two.
            rig.connection->EditServer().EventDisplay[c.category] = display;
            // Bob must be absent to join and present for the other four events.
            rig.JoinWith("#c", c.category == 0 ? "op me" : "bob op me");
            rig.Forget();
            rig.Feed(c.line);
            const std::vector<std::string> expected = {c.shown};
            EXPECT_EQ(rig.PrintedIn("#c"), display == 0 ? expected : std::vector<std::string>{})
                << c.line << " " << display;
            EXPECT_EQ(rig.PrintedIn("server"), display == 1 ? expected : std::vector<std::string>{})
                << c.line << " " << display;
        }
}

TEST(ChannelModel, EventsForAbsentNicks)
{
    ScriptEventStub scripts;
    ModelRig rig;
    ChannelModel& channel = rig.JoinWith("#c", "bob me");
    ChannelModel& other = rig.JoinWith("#d", "me");
    rig.Forget();
    scripts.fired.clear();
    // Carl is not in #c. His PART prints nothing but still reaches the scripts; his NICK does
    // neither.
    rig.Feed(":carl!c@h PART #c :bye");
    rig.Feed(":carl!c@h NICK karl");
    rig.Feed(":bob!b@h QUIT :gone");
    EXPECT_EQ(rig.PrintedIn("#c"), std::vector<std::string>{"-|bob (b@h) has quit #c (gone)|Quit|nf"});
    EXPECT_TRUE(rig.PrintedIn("#d").empty());
    EXPECT_EQ(scripts.TextsOf(SE_PART).size(), 1u);
    EXPECT_TRUE(scripts.TextsOf(SE_NICK).empty());
    EXPECT_EQ(scripts.TextsOf(SE_QUIT).size(), 1u) << "only in the channel bob was in";
    EXPECT_EQ(Members(channel), "me");

    // Told of a quit of a nick it does not list, as a channel of another
    // nick with the same hash is, a channel says nothing.
    scripts.fired.clear();
    const HostMask dave("dave!d@h");
    other.UserQuit(dave, QuitLine(dave, "gone"));
    EXPECT_TRUE(rig.PrintedIn("#d").empty());
    EXPECT_TRUE(scripts.TextsOf(SE_QUIT).empty());
}

TEST(ChannelModel, AnOwnKickKeepsTheWindowAndRejoinsWithTheKey)
{
    struct Case {
        const char* name;
        std::string modes;  // a MODE before the kick; empty for none
        bool rejoin;
        std::vector<std::string> queued;
    };
    // A key learned from +k goes into the rejoin's JOIN; after -k none is sent, although the line
    // names one.
    const Case cases[] = {
        {"with a key", "+k pw", true, {"JOIN #c pw"}},
        {"key released", "-k pw", true, {"JOIN #c"}},
        {"no key", "", true, {"JOIN #c"}},
        {"no rejoin", "+k pw", false, {}},
    };
    for (const Case& c : cases) {
        PrefsGuard prefs;
        Preferences.SetMiscRejoin(c.rejoin);
        Preferences.SetNickSort(0);
        ModelRig rig;
        ChannelModel& channel = rig.JoinWith("#c", "@op bob me");
        if (!c.modes.empty())
            rig.Feed(":op!o@h MODE #c " + c.modes);
        rig.Forget();
        // The nick comes in another letter case here, and "ME" is still taken as the own nick.
        rig.Feed(":op!o@h KICK #c ME :behave");
        std::vector<std::string> printed = {"-|You've been kicked out #c by op (behave)|Kick|nf"};
        if (c.rejoin)
            printed.push_back("-|Attempting a rejoin...|Local|nf");
        EXPECT_EQ(rig.PrintedIn("#c"), printed) << c.name;
        EXPECT_EQ(rig.Queued(), c.queued) << c.name;
        EXPECT_TRUE(rig.sink.Called("#c input grey")) << c.name;
        EXPECT_TRUE(rig.sink.Called("sound 2")) << c.name;
        // The old members stay listed after the kick; they go with the next names list.
        EXPECT_EQ(Members(channel), "bob me @op") << c.name;
        EXPECT_TRUE(channel.InputDisabled());

        // The rejoin resets the modes; the next list replaces the members.
        rig.Feed(":me!u@me.host JOIN #c");
        EXPECT_FALSE(channel.InputDisabled());
        EXPECT_EQ(channel.Data.ModeLetters(), "");
        EXPECT_EQ(channel.Data.Key, "");
        rig.Feed(":srv 353 me = #c :@me");
        rig.Feed(":srv 366 me #c :End of NAMES list");
        EXPECT_EQ(Members(channel), "@me") << c.name;
    }
}

TEST(ChannelModel, TopicHistoryKeepsTheNewestHundredAcrossARejoin)
{
    ModelRig rig;
    ChannelModel& channel = rig.JoinWith("#c", "@op me");
    rig.Feed(":op!o@h TOPIC #c :one");
    rig.Feed(":op!o@h TOPIC #c :two");
    rig.Feed(":op!o@h KICK #c me :out");
    rig.Feed(":me!u@me.host JOIN #c");
    rig.Feed(":srv 332 me #c :three");
    // Newest first. The topic of a 332 after the rejoin counts like a TOPIC, and the two from
    // before the kick are still there.
    EXPECT_EQ(channel.Data.TopicHistory, (std::deque<std::string>{"three", "two", "one"}));
    EXPECT_EQ(channel.GetTopic(), "three");
    EXPECT_TRUE(rig.sink.Called("#c topic three"));

    // t0 to t104 on top of the three make 108. The limit is 100, so the oldest eight drop out:
    // one, two, three and t0 to t4.
    for (int i = 0; i < 105; ++i)
        rig.Feed(":op!o@h TOPIC #c :t" + std::to_string(i));
    ASSERT_EQ(channel.Data.TopicHistory.size(), TIRCChanData::kTopicHistoryLimit);
    EXPECT_EQ(channel.Data.TopicHistory.front(), "t104");
    EXPECT_EQ(channel.Data.TopicHistory.back(), "t5");
    EXPECT_EQ(channel.Data.TopicSetBy, "op (o@h)");
}

TEST(ChannelModel, ModeLettersInTheirFixedOrder)
{
    ModelRig rig;
    ChannelModel& channel = rig.JoinWith("#c", "@me");
    rig.Feed(":op!o@h MODE #c +ntk key");
    EXPECT_EQ(channel.Data.ModeLetters(), "tnk");
    // Adds eight letters to the three. One parameter is given and it belongs to l; q is a plain
    // flag here, without a nick.
    rig.Feed(":op!o@h MODE #c +spaimqrl 9");
    EXPECT_EQ(channel.Data.ModeLetters(), "sptaimqnrlk");
}

TEST(ChannelModel, ClosingSilentlyOrByTheUser)
{
    ScriptEventStub scripts;
    ModelRig rig;
    QPointer<ChannelModel> parted = &rig.JoinWith("#c", "me");
    QPointer<ChannelModel> closed = &rig.JoinWith("#d", "me");
    rig.Forget();
    // The server's echo of an own PART closes the window silently, as the channel is already left.
    rig.Feed(":me!u@me.host PART #c");
    EXPECT_TRUE(rig.sink.Called("#c close"));
    EXPECT_TRUE(rig.Queued().empty()) << "an own PART sends none back";

    rig.connection->EditServer().Part = "see you";
    closed->WindowClosing();
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"PART #d :see you"});
    EXPECT_EQ(rig.connection->Windows().FindChanWin("#d"), nullptr);
    closed->WindowClosing();
    EXPECT_TRUE(rig.Queued().empty()) << "once only";
    EXPECT_EQ(scripts.TextsOf(SE_CLOSE).size(), 2u);
    // The model is freed from the event loop, which WaitUntil runs. Its result is left aside
    // because the next line reports a failure.
    WaitUntil([&] { return parted.isNull(); });
    EXPECT_TRUE(parted.isNull());
}

TEST(ChannelModel, TypingAndTheModeButtons)
{
    ModelRig rig;
    ChannelModel& channel = rig.JoinWith("#c", "@me");
    rig.Feed(":op!o@h MODE #c +k secret");
    rig.Forget();
    channel.InputText(std::string(1200, 'x'));
    EXPECT_EQ(rig.PrintedIn("#c"), (std::vector<std::string>{"me|" + std::string(500, 'x') + "|OwnMessage|nf",
                                                             "me|" + std::string(500, 'x') + "|OwnMessage|nf",
                                                             "me|" + std::string(200, 'x') + "|OwnMessage|nf"}));
    rig.Forget();
    channel.Say("");
    EXPECT_EQ(rig.PrintedIn("#c"), std::vector<std::string>{"me||OwnMessage|nf"});
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"PRIVMSG #c :"});

    // The result is true just for the two calls that queue nothing: setting k or l needs a value
    // that the call does not carry. Unsetting k sends the known key "secret", and unsetting l
    // needs no parameter.
    EXPECT_FALSE(channel.ModeButtonClicked('n', true));
    EXPECT_FALSE(channel.ModeButtonClicked('t', false));
    EXPECT_TRUE(channel.ModeButtonClicked('k', true));
    EXPECT_FALSE(channel.ModeButtonClicked('k', false));
    EXPECT_TRUE(channel.ModeButtonClicked('l', true));
    EXPECT_FALSE(channel.ModeButtonClicked('l', false));
    EXPECT_EQ(rig.Queued(), (std::vector<std::string>{"MODE #c +n", "MODE #c -t", "MODE #c -k secret", "MODE #c -l"}));

    // Without registration the text is not shown as an own message; the error takes its place.
    rig.connection->Session().Flags.Clear(SESSION_REGISTERED);
    rig.Forget();
    channel.Say("hello");
    EXPECT_EQ(rig.PrintedIn("#c"), std::vector<std::string>{"-|Not connected to the server!|Error|nf"});
}

}  // namespace
