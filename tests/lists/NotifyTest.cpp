/*
 * Checks how a list of nicks becomes ISON lines and how the answers become reports of who joined
 * and who left. Most tests run one loop: Poll collects the lines from NotifyMgr::SendIson,
 * ApplyIsonReply gets the nicks of one answer, and a RecordingSink turns the resulting reports
 * into strings that Take hands over and forgets. TNotifyHandler carries the state from one step to
 * the next: whether polls may go out, which lines still await an answer, and who is online.
 * Registered has to come before a poll that should send, while ApplyIsonReply also works without a
 * poll. The last test runs the same loop against a running ngircd.
 */
#include "irc/IRCParser.h"
#include "lists/NotifyHandler.h"
#include "lists/NotifyMgr.h"
#include "tests/support/Ngircd.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Writes down every report as one readable line.
class RecordingSink : public NotifySink {
public:
    // The tests use three values for display: 0 makes the handler report through PrintToCurrent, 1
    // through AddMessage, and 2 shows no text at all. Sound and script reports come with each of
    // them.
    explicit RecordingSink(std::uint32_t display = 0) : display_(display) {}

    std::uint32_t NotifyDisplay() const override { return display_; }
    // The label goes between the brackets, so the "current[]" in the expected lines also checks
    // that the label is empty.
    void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) override
    {
        Record("current[" + std::string(label) + "] " + std::string(text) + Kind(kind));
    }
    // Only the presence of a nick is written down, not its value. The expected "server alice ..."
    // therefore says that no nick was passed and that noFilter was false.
    void AddMessage(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind,
                    bool noFilter) override
    {
        Record(std::string(nick ? "server nick " : "server ") + std::string(text) + Kind(kind)
               + (noFilter ? " unfiltered" : ""));
    }
    // The slot is written as its number, which is why a join shows up as "sound 9" in the expected
    // lines.
    void PlaySound(SoundEvent slot) override { Record("sound " + std::to_string(slot)); }
    void FireNotifyEvent(std::string_view nick, std::string_view state) override
    {
        Record("script " + std::string(nick) + " " + std::string(state));
    }

    // What was reported since the last call.
    std::vector<std::string> Take() { return std::exchange(reports_, {}); }

private:
    void Record(std::string report) { reports_.push_back(std::move(report)); }
    // EvNotify is the expected kind and adds nothing. A report of another kind gets a suffix and
    // so fails the comparison with the expected line.
    static std::string Kind(TIRCEvent kind) { return kind == EvNotify ? "" : " kind " + std::to_string(kind); }

    std::uint32_t display_;
    std::vector<std::string> reports_;
};

using Lines = std::vector<std::string>;

// A valid nick of exactly 20 characters.
std::string Nick20(int i)
{
    // The letter in front keeps the nick from starting with a digit, and the padding ends the
    // number, so different values of i give different nicks. For example, 3 gives "w3" and 18
    // times x, 27 gives "w27" and 17 times x.
    std::string nick = "w" + std::to_string(i);
    nick.resize(20, 'x');
    return nick;
}

// Fills the list through AddNick, so a nick that differs from an earlier one only in case adds no
// entry. A handler built on the returned list updates its Online flags later, so the list has to
// outlive the handler.
NotifyMgr ListOf(const std::vector<std::string>& nicks)
{
    NotifyMgr list;
    for (const std::string& nick : nicks)
        list.AddNick(nick);
    return list;
}

// The poll interval handed to SendIson. An unanswered poll blocks the next one until twice this
// time has passed, here 60.
constexpr std::time_t kInterval = 30;

// The lines a poll at `now` queues; the queue takes only `room` of them.
Lines Poll(const NotifyMgr& list, TNotifyHandler& handler, std::time_t now = 0, std::size_t room = 100)
{
    Lines sent;
    // The return value tells SendIson whether the line was queued. A refused line must not count
    // as awaited, or the handler would wait for an answer that cannot come.
    list.SendIson(handler, now, kInterval, [&](const std::string& line) {
        // Checked before the line is stored, so room 1 takes the first line and refuses the
        // second, and room 0 refuses even the first.
        if (sent.size() == room)
            return false;
        sent.push_back(line);
        return true;
    });
    return sent;
}

// 30 nicks of 20 characters: every poll takes two ISON lines.
struct TwoLineList {
    // Static, so that the member initialiser of list and the test with the real server can use the
    // same nicks. A line holds 24 of them, so the 30 nicks are split 24 and 6.
    static std::vector<std::string> Nicks()
    {
        std::vector<std::string> nicks;
        for (int i = 0; i < 30; ++i)
            nicks.push_back(Nick20(i));
        return nicks;
    }

    // Runs after the members below are built, so handler already exists. Without Registered no
    // poll would send a line.
    TwoLineList() { handler.Registered(); }

    // The order of the members matters twice. handler is built from list and must come after it,
    // and the tests unpack the struct by position as list, handler, sink, first, second.
    NotifyMgr list = ListOf(Nicks());
    TNotifyHandler handler{list};
    RecordingSink sink;
    const std::string first = Nick20(3);    // asked about in line 1
    const std::string second = Nick20(27);  // asked about in line 2
};

}  // namespace

// The four names leave two entries, and the first spelling stays: the hook later reports "Bob" and
// "alice" although SetOnline was called with "BOB" and "Alice".
TEST(NotifyList, AddNickIgnoresCaseAndSetOnlineTellsTheHook)
{
    NotifyMgr list = ListOf({"alice", "Bob", "ALICE", "bob"});
    ASSERT_EQ(list.Count(), 2u);
    std::vector<std::string> updated;
    list.SetOnlineHook([&](const TNotify& entry) { updated.push_back(entry.Nick + (entry.Online ? " yes" : " no")); });
    list.SetOnline("BOB", true);
    // carol is not on the list, so this call reaches no entry and the hook stays silent.
    list.SetOnline("carol", true);
    list.SetOnline("Alice", false);
    EXPECT_EQ(updated, (std::vector<std::string>{"Bob yes", "alice no"}));
    EXPECT_TRUE(list.Get(1)->Online);

    NotifyMgr copy;
    // The hook above would add a third line to updated if Assign took it over with the entries.
    copy.Assign(list);
    copy.SetOnline("bob", false);
    EXPECT_EQ(updated.size(), 2u) << "Assign copies no hook";
}

// A nick of 20 characters takes 21 with its blank, so 24 of them and "ISON" make 4 + 504 = 508
// characters. A 25th would make 529 and go past the 509 checked below, hence 60 nicks give 24, 24
// and 12.
TEST(NotifyList, SendIsonBatchesTheNicks)
{
    std::vector<std::string> sixty;
    for (int i = 0; i < 60; ++i)
        sixty.push_back(Nick20(i));
    // Longer than a whole line may be. It is neither cut nor dropped but goes out alone.
    const std::string longNick(600, 'n');

    struct Case {
        const char* what;
        std::vector<std::string> nicks;
        std::vector<std::size_t> nicksPerLine;
    };
    const Case cases[] = {
        {"empty list", {}, {}},
        {"60 nicks of 20", sixty, {24, 24, 12}},
        {"one nick of 600", {longNick}, {1}},
        {"two short nicks", {"alice", "bob"}, {2}},
    };
    for (const Case& c : cases) {
        NotifyMgr list = ListOf(c.nicks);
        TNotifyHandler handler(list);
        handler.Registered();
        const Lines lines = Poll(list, handler);
        ASSERT_EQ(lines.size(), c.nicksPerLine.size()) << c.what;
        // Runs on across the lines of a case, so together they must hold the nicks in list order,
        // with none left out or sent twice.
        std::size_t next = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string expected = "ISON";
            for (std::size_t n = 0; n < c.nicksPerLine[i]; ++n)
                expected += " " + c.nicks[next++];
            EXPECT_EQ(lines[i], expected) << c.what << " line " << i;
            // A line with a single nick is exempt from the limit: the nick of 600 makes a line of
            // 605 characters.
            if (c.nicksPerLine[i] > 1) {
                EXPECT_LE(lines[i].size(), 4u + 505u) << c.what;
            }
        }
    }
}

TEST(NotifyList, PollsSendOnlyFromTheWelcomeToTheNextReset)
{
    NotifyMgr list = ListOf({"alice"});
    TNotifyHandler handler(list);
    RecordingSink sink;
    EXPECT_TRUE(Poll(list, handler).empty()) << "a new connection is not registered yet";
    EXPECT_FALSE(handler.AwaitingReplies());

    handler.Registered();
    ASSERT_EQ(Poll(list, handler), Lines{"ISON alice"});
    handler.ApplyIsonReply(sink, {"alice"});
    // Empties the sink, so that the comparison at the end sees only what is reported after the
    // reset.
    sink.Take();

    handler.Clear();
    // The earlier poll was answered, and 100 is more than two intervals after it, so only Clear
    // can be the reason for the silence.
    EXPECT_TRUE(Poll(list, handler, 100).empty()) << "the connection was lost";
    handler.Registered();
    ASSERT_EQ(Poll(list, handler, 100), Lines{"ISON alice"});
    handler.ApplyIsonReply(sink, {"alice"});
    // alice was already online before Clear. She is announced again because the reset also forgets
    // who was there.
    EXPECT_EQ(sink.Take(), (Lines{"current[] alice has joined IRC", "sound 9", "script alice on"}));
}

TEST(NotifyList, ApplyingRepliesAnnouncesWhoCameAndWent)
{
    struct Case {
        std::uint32_t display;
        const char* joined;
        const char* left;
    };
    const Case cases[] = {
        {0, "current[] alice has joined IRC", "current[] alice has left IRC"},
        {1, "server alice has joined IRC", "server alice has left IRC"},
        {2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        NotifyMgr list = ListOf({"alice"});
        TNotifyHandler handler(list);
        RecordingSink sink(c.display);
        // Builds the expected reports in the order in which they come: the text line first, then
        // sound and script. A null line stands for a display that shows no text.
        const auto shown = [](const char* line, std::vector<std::string> rest) {
            if (line)
                rest.insert(rest.begin(), line);
            return rest;
        };

        handler.ApplyIsonReply(sink, {"alice"});
        EXPECT_EQ(sink.Take(), shown(c.joined, {"sound 9", "script alice on"}));
        EXPECT_TRUE(list.Get(0)->Online);

        handler.ApplyIsonReply(sink, {"alice"});
        EXPECT_TRUE(sink.Take().empty()) << "still online";

        // No poll is open here, so a single reply counts as complete, and an empty one means that
        // nobody is online.
        handler.ApplyIsonReply(sink, {});
        EXPECT_EQ(sink.Take(), shown(c.left, {"script alice off"})) << "no sound for leaving";
        EXPECT_FALSE(list.Get(0)->Online);
    }
}

TEST(NotifyList, ReplySpellingCaseAndReset)
{
    NotifyMgr list = ListOf({"alice", "bob"});
    TNotifyHandler handler(list);
    RecordingSink sink;

    // The nick in the reply is matched to the entry without regard to case, but the reports use
    // the spelling of the reply. The empty word is skipped without a report.
    handler.ApplyIsonReply(sink, {"ALICE", "", "bob"});
    EXPECT_EQ(sink.Take(), (Lines{"current[] ALICE has joined IRC", "sound 9", "script ALICE on",
                                  "current[] bob has joined IRC", "sound 9", "script bob on"}));
    EXPECT_TRUE(list.Get(0)->Online);

    handler.ApplyIsonReply(sink, {"alice", "BOB"});
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_EQ(handler.OnlineNicks(), (Lines{"ALICE", "bob"})) << "the first spelling stays";

    // Joins are reported before leavers. The online nicks were ALICE and then bob, so going from
    // the last reports bob first.
    handler.ApplyIsonReply(sink, {"carol"});
    EXPECT_EQ(sink.Take(), (Lines{"current[] carol has joined IRC", "sound 9", "script carol on",
                                  "current[] bob has left IRC", "script bob off",
                                  "current[] ALICE has left IRC", "script ALICE off"}))
        << "a nick not on the list is handled alike; leavers go from the last";

    handler.Clear();
    handler.ApplyIsonReply(sink, {"carol"});
    EXPECT_EQ(sink.Take(), (Lines{"current[] carol has joined IRC", "sound 9", "script carol on"}))
        << "after a reset every online nick is announced again";
}

// With two lines sent, a single reply says nothing about the nicks of the other line. Joins can be
// taken from each reply, but leavers are known only when the last awaited one is in; otherwise
// second would leave and join again at each poll.
TEST(NotifyList, ListLongerThanOneLineDoesNotFlap)
{
    TwoLineList two;
    // The names are bound by reference, so the calls below work on the members of two and not on
    // copies.
    auto& [list, handler, sink, first, second] = two;

    ASSERT_EQ(Poll(list, handler).size(), 2u);
    handler.ApplyIsonReply(sink, {first});
    EXPECT_TRUE(Poll(list, handler).empty()) << "no poll while replies are awaited";
    handler.ApplyIsonReply(sink, {second});
    EXPECT_EQ(sink.Take(), (Lines{"current[] " + first + " has joined IRC", "sound 9", "script " + first + " on",
                                  "current[] " + second + " has joined IRC", "sound 9", "script " + second + " on"}));

    // Both nicks are online now, so any report in these rounds would be a false leave or join.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Poll(list, handler).size(), 2u);
        handler.ApplyIsonReply(sink, {first});
        handler.ApplyIsonReply(sink, {second});
        EXPECT_TRUE(sink.Take().empty()) << "round " << round;
    }

    ASSERT_EQ(Poll(list, handler).size(), 2u);
    handler.ApplyIsonReply(sink, {first});
    // The last reply closes the poll. second was in neither answer and has left, while first stays
    // because the earlier reply named it.
    handler.ApplyIsonReply(sink, {});
    EXPECT_EQ(sink.Take(), (Lines{"current[] " + second + " has left IRC", "script " + second + " off"}));
    EXPECT_EQ(handler.OnlineNicks(), (Lines{first}));

    ASSERT_EQ(Poll(list, handler).size(), 2u);
    // Both lines are still open and the time has not moved on, so without this call the next poll
    // would send nothing.
    handler.DropBatches();
    EXPECT_EQ(Poll(list, handler).size(), 2u) << "dropped lines are awaited no more";
    handler.Clear();
    EXPECT_FALSE(handler.AwaitingReplies());
}

// The poll goes out at 1000. At 1030 it still blocks the next one, and at 1060, two intervals
// later, it is given up and the line is sent again.
TEST(NotifyList, AnUnansweredPollIsGivenUpAfterTwoIntervals)
{
    NotifyMgr list = ListOf({"alice"});
    TNotifyHandler handler(list);
    handler.Registered();
    RecordingSink sink;
    ASSERT_EQ(Poll(list, handler, 1000).size(), 1u);
    EXPECT_TRUE(Poll(list, handler, 1000 + kInterval).empty()) << "one interval: still awaited";
    ASSERT_EQ(Poll(list, handler, 1000 + 2 * kInterval).size(), 1u) << "a server that never answers";
    handler.ApplyIsonReply(sink, {"alice"});
    EXPECT_EQ(sink.Take(), (Lines{"current[] alice has joined IRC", "sound 9", "script alice on"}));
    // One answer is enough, because the line given up earlier is no longer counted.
    EXPECT_FALSE(handler.AwaitingReplies());
}

TEST(NotifyList, LinesTheQueueRefusedAreNotAwaited)
{
    TwoLineList two;
    auto& [list, handler, sink, first, second] = two;
    // This first round brings both nicks online, so that a wrong leave in the second part would
    // show up.
    ASSERT_EQ(Poll(list, handler).size(), 2u);
    handler.ApplyIsonReply(sink, {first});
    handler.ApplyIsonReply(sink, {second});
    sink.Take();

    ASSERT_EQ(Poll(list, handler, 0, 1).size(), 1u) << "the second line was refused";
    // One line was queued, so this one reply ends the poll. Since second was never asked about,
    // its absence proves nothing and it stays online.
    handler.ApplyIsonReply(sink, {first});
    EXPECT_TRUE(sink.Take().empty()) << "the nicks of the refused line are not taken as gone";
    EXPECT_FALSE(handler.AwaitingReplies());
    EXPECT_EQ(Poll(list, handler).size(), 2u) << "the next poll goes out";
    handler.ApplyIsonReply(sink, {first});
    handler.ApplyIsonReply(sink, {second});
    EXPECT_TRUE(sink.Take().empty());

    EXPECT_TRUE(Poll(list, handler, 0, 0).empty());
    EXPECT_FALSE(handler.AwaitingReplies()) << "nothing queued, nothing awaited";
}

// A poll whose lines were all queued and answered speaks for everyone the handler holds online.
// bob is not asked about any more, is missing from the answer and is therefore reported as gone.
TEST(NotifyList, OneLinePollCoversNicksNoLongerOnTheList)
{
    NotifyMgr list = ListOf({"alice", "bob"});
    TNotifyHandler handler(list);
    handler.Registered();
    RecordingSink sink;
    Poll(list, handler);
    handler.ApplyIsonReply(sink, {"alice", "bob"});
    sink.Take();

    NotifyMgr shorter = ListOf({"alice"});
    // The shorter list is polled through the handler that was built on the longer one, which still
    // has bob online.
    Poll(shorter, handler);
    handler.ApplyIsonReply(sink, {"alice"});
    EXPECT_EQ(sink.Take(), (Lines{"current[] bob has left IRC", "script bob off"}));
}

TEST(NotifyList, ReportThatResetsTheHandlerEndsTheReply)
{
    NotifyMgr list = ListOf({"alice", "bob", "carol"});
    TNotifyHandler handler(list);

    // A script that changes server while the reply is applied.
    class ResettingSink : public RecordingSink {
    public:
        // A local class cannot use the variables of the function around it, so the handler has to
        // be passed in.
        explicit ResettingSink(TNotifyHandler& handler) : handler_(handler) {}
        void FireNotifyEvent(std::string_view nick, std::string_view state) override
        {
            // Recorded before the reset, so the report that sets it off is still seen.
            RecordingSink::FireNotifyEvent(nick, state);
            handler_.Clear();
        }

    private:
        TNotifyHandler& handler_;
    } sink(handler);

    // The reset comes with alice's script report. The rest of the reply is dropped, so bob and
    // carol are not announced, and alice does not stay online either.
    handler.ApplyIsonReply(sink, {"alice", "bob", "carol"});
    EXPECT_EQ(sink.Take(), (Lines{"current[] alice has joined IRC", "sound 9", "script alice on"}));
    EXPECT_TRUE(handler.OnlineNicks().empty());

    // This sink does not reset the handler, so alice and bob can both come online before the next
    // reply.
    RecordingSink quiet;
    handler.ApplyIsonReply(quiet, {"alice", "bob"});
    handler.ApplyIsonReply(sink, {});
    EXPECT_EQ(sink.Take(), (Lines{"current[] bob has left IRC", "script bob off", "current[] alice has left IRC",
                                  "script alice off"}))
        << "the leavers were taken out before the first report";
}

namespace {

// The nick list of a 303 reply, split at blanks.
std::vector<std::string> IsonWords(const std::string& line)
{
    // A line that cannot be parsed fails the test but still gives an empty list, since a function
    // with a return value cannot use ASSERT_TRUE.
    const std::optional<IrcMessage> message = IRCParser::Parse(line);
    EXPECT_TRUE(message);
    std::vector<std::string> words;
    // Parameter 0 of the reply is the nick of the asking client, parameter 1 the list of those
    // online.
    std::string_view rest = message ? message->GetParam(1) : std::string_view();
    // Two blanks in a row give an empty word, which ApplyIsonReply skips. A blank at the end adds
    // none, because the rest is then empty and the loop stops.
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        words.emplace_back(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    return words;
}

}  // namespace

TEST(NotifyList, TracksPresenceOnARealServer)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    const std::vector<std::string> nicks = TwoLineList::Nicks();
    const std::string& watcherNick = nicks[27];  // asked about in the second line
    const std::string& friendNick = nicks[2];    // in the first

    RawIrcClient watcher;
    ASSERT_TRUE(watcher.Connect(server.Port()));
    ASSERT_TRUE(watcher.Register(watcherNick));
    NotifyMgr list = ListOf(nicks);
    TNotifyHandler handler(list);
    // The raw client did the login itself, so the handler has to be told by hand.
    handler.Registered();
    RecordingSink sink;
    // The time stays 0 throughout, so a poll can only send when both answers to the one before it
    // have been applied.
    const auto poll = [&] {
        std::size_t sent = 0;
        list.SendIson(handler, 0, kInterval, [&](const std::string& line) {
            ++sent;
            return watcher.Send(line);
        });
        EXPECT_EQ(sent, 2u);
        for (std::size_t i = 0; i < sent; ++i) {
            const auto reply = watcher.WaitFor(" 303 ");
            if (!reply) {
                ADD_FAILURE() << "no ISON reply";
                return;
            }
            handler.ApplyIsonReply(sink, IsonWords(*reply));
        }
    };

    // The watcher's own nick is on the list, so the first poll finds the watcher itself online.
    poll();
    EXPECT_EQ(sink.Take(), (Lines{"current[] " + watcherNick + " has joined IRC", "sound 9",
                                  "script " + watcherNick + " on"}));

    RawIrcClient buddy;
    ASSERT_TRUE(buddy.Connect(server.Port()));
    ASSERT_TRUE(buddy.Register(friendNick));
    poll();
    EXPECT_EQ(sink.Take(), (Lines{"current[] " + friendNick + " has joined IRC", "sound 9",
                                  "script " + friendNick + " on"}));
    poll();
    EXPECT_TRUE(sink.Take().empty()) << "both lines answered, nobody flaps";

    ASSERT_TRUE(buddy.Send("QUIT :bye"));
    // Waiting for the close makes sure the server has dealt with the QUIT; a poll sent earlier
    // could still find the nick online.
    ASSERT_TRUE(buddy.WaitForClose());
    poll();
    EXPECT_EQ(sink.Take(), (Lines{"current[] " + friendNick + " has left IRC", "script " + friendNick + " off"}));
    EXPECT_TRUE(list.Get(27)->Online);
    EXPECT_FALSE(list.Get(2)->Online);
}
