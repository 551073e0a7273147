// WHO actions: what each kind does with its replies, how replies pair with
// the actions that asked for them, and when actions are dropped.
#include "tests/session/LineTestRig.h"

#include "lists/IgnoreMgr.h"
#include "lists/NotifyHandler.h"
#include "lists/NotifyMgr.h"
#include "session/IRCSession.h"
#include "session/SendQueue.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"

#include <gtest/gtest.h>

namespace {

// Printed lines are compared as window, label, text and a last field such as Whois or Local,
// joined by bars; this is the label of a WHO reply that was shown.
const std::string kWho = Label("WHO");

// The channel is "*" in the replies to a WHO for a nick, and the channel's name in those to a WHO
// for a channel.
std::string WhoReply(const std::string& channel, const std::string& nick, const std::string& user = "u",
                     const std::string& host = "h.d1.d2", const std::string& server = "s1")
{
    return ":srv 352 me " + channel + " " + user + " " + host + " " + server + " " + nick + " H :0 Real " + nick;
}

// The target has to repeat what the WHO asked for, since an end is paired with its action by that
// name.
std::string WhoEnd(const std::string& target)
{
    return ":srv 315 me " + target + " :End of WHO list";
}

// Run gives the command no window of its own, by passing null. Kinds lists the pending actions
// head first, so comparing it checks their order as well as their number.
struct WhoRig : LineRig {
    void Run(const std::string& line) { connection->ExecuteCommand(nullptr, line); }
    std::vector<WhoActionKind> Kinds() const
    {
        std::vector<WhoActionKind> kinds;
        for (const TWHOAction& a : connection->Who().Actions())
            kinds.push_back(a.Kind);
        return kinds;
    }
};

// Within this namespace the fixture hides the class of the same name from the header, so the tests
// reach the real queue through connection->Who().
class WhoQueue : public ::testing::Test {
protected:
    // The ignore list belongs to the global preferences and outlives each rig. An entry left
    // behind would upset the counts in later tests, and TearDown runs even when an assertion ended
    // the test early.
    void TearDown() override { Preferences.GetIgnore().Clear(); }
};

TEST_F(WhoQueue, DnsLooksUpTheRepliedHost)
{
    WhoRig rig;
    rig.Run("dns bob");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHO bob"});
    rig.Feed(WhoReply("*", "bob", "b", "bob.example.org"));
    rig.Feed(WhoEnd("bob"));
    // The lookup takes the host from the reply; the end only removes the action, and neither
    // prints anything.
    EXPECT_EQ(rig.sink.calls, std::vector<std::string>{"lookup bob.example.org"});
    EXPECT_TRUE(rig.sink.lines.empty());
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
}

TEST_F(WhoQueue, IgnoreAddsTheKindThreeMaskWithTheChosenEvents)
{
    WhoRig rig;
    rig.Run("ignore bob PUB");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHO bob"});
    // The command alone adds nothing, because the mask needs the user and host that only the reply
    // brings.
    EXPECT_EQ(Preferences.GetIgnore().Count(), 0u);
    rig.Feed(WhoReply("*", "bob", "b", "h.d1.d2"));
    rig.Feed(WhoEnd("bob"));
    IgnoreMgr& ignore = Preferences.GetIgnore();
    ASSERT_EQ(ignore.Count(), 1u);
    // User b is kept and the first label of h.d1.d2 becomes a star, which gives *!b@*.d1.d2.
    EXPECT_EQ(ignore.Get(0)->Mask, "*!b@*.d1.d2");
    // The PUB given with the command has to be kept by the action until the reply comes.
    EXPECT_EQ(ignore.Get(0)->Events.Value(), 0x1u);
    EXPECT_FALSE(ignore.Get(0)->Exclude);
    EXPECT_EQ(rig.Printed(),
              std::vector<std::string>{"current|" + Label("IGNORE") + "|*!b@*.d1.d2 is now being ignored|Local"});
}

TEST_F(WhoQueue, OwnMaskComesFromTheWhoAfterTheWelcome)
{
    WhoRig rig;
    rig.Feed(":srv 001 me :Welcome");
    // This WHO is written at once instead of being queued, hence the line ending in the expected
    // text.
    EXPECT_EQ(rig.Immediate(), "WHO me\r\n");
    rig.Feed(WhoReply("*", "me", "~m", "host.x"));
    rig.Feed(WhoEnd("me"));
    EXPECT_EQ(rig.connection->Session().OwnMask, "me!~m@host.x");
    // Only the welcome is printed; the reply and the end that set the mask stay silent.
    EXPECT_EQ(rig.Printed(), std::vector<std::string>{"current|-|Welcome|Normal"});
}

TEST_F(WhoQueue, SilentChannelWhoUpdatesEveryMemberAndPrintsNothing)
{
    WhoRig rig;
    rig.host.OpenChannel(*rig.connection, "#c");
    rig.connection->Who().ExpectWho(WHO_SILENT_CHANNEL, "#c");
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        const std::string nick = "n" + std::to_string(i);
        // The reply says #C while the window and the action say #c, so finding them depends on
        // folding the channel's case.
        rig.Feed(WhoReply("#C", nick));
        expected.push_back("#c SetUserHost " + nick + " u@h.d1.d2");
    }
    rig.Feed(WhoEnd("#c"));
    EXPECT_EQ(rig.sink.calls, expected);
    EXPECT_TRUE(rig.sink.lines.empty());
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
}

TEST_F(WhoQueue, WhoisAsksTheUsersServerOrFallsBackWithoutAReply)
{
    WhoRig rig;
    rig.Run("whois bob");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHO bob"});
    rig.Feed(WhoReply("*", "bob", "b", "h", "s1.net"));
    rig.Feed(WhoEnd("bob"));
    // The server named in the reply, s1.net, goes in front of the nick, which sends the WHOIS to
    // the server the user is on.
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHOIS s1.net bob"});

    rig.Run("whois hidden");
    // Takes the WHO out of the queue, so that the check after the end sees only what the end
    // added.
    rig.Queued();
    // An end without any reply leaves no server name to use, so the WHOIS goes out with the nick
    // alone.
    rig.Feed(WhoEnd("hidden"));
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHOIS hidden"});
    EXPECT_TRUE(rig.sink.lines.empty());
}

TEST_F(WhoQueue, QueryLearnsThePeersHostSilently)
{
    WhoRig rig;
    rig.Run("query bob");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHO bob"});
    rig.Feed(WhoReply("*", "bob", "b", "h"));
    rig.Feed(WhoEnd("bob"));
    // The window is opened by the command, before the reply, so it is there to be told the host.
    EXPECT_EQ(rig.sink.calls, (std::vector<std::string>{"new query bob", "query bob PeerHostChanged bob b@h"}));
    EXPECT_TRUE(rig.sink.lines.empty());
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
}

TEST_F(WhoQueue, TwoPendingActionsTakeTheirOwnReplies)
{
    WhoRig rig;
    rig.connection->Who().ExpectWho(WHO_OWN_MASK, "me");
    rig.connection->Who().ExpectWho(WHO_SILENT_CHANNEL, "#c");
    rig.Feed(WhoReply("*", "me", "m", "own.host"));
    rig.Feed(WhoEnd("me"));
    EXPECT_EQ(rig.Kinds(), std::vector<WhoActionKind>{WHO_SILENT_CHANNEL});
    // This reply is again about me, but with another host. The own mask action has already ended,
    // so the reply belongs to the channel's action and OwnMask keeps own.host.
    rig.Feed(WhoReply("#c", "me", "m", "other.host"));
    rig.Feed(WhoReply("#c", "ann"));
    rig.Feed(WhoEnd("#c"));
    EXPECT_EQ(rig.connection->Session().OwnMask, "me!m@own.host");
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
    EXPECT_TRUE(rig.sink.lines.empty());
}

TEST_F(WhoQueue, RepliesToAnotherWhoAreNotTakenByThePendingAction)
{
    WhoRig rig;
    rig.Run("quote WHO #big");
    rig.Run("ignore bob");
    EXPECT_EQ(rig.Queued(), (std::vector<std::string>{"WHO #big", "WHO bob"}));
    // Of these three only bob matches the pending action's target. His line is used for the ignore
    // straight away, while ann and carl are shown as replies to the user's own WHO.
    for (const char* member : {"ann", "bob", "carl"})
        rig.Feed(WhoReply("#big", member, std::string("~") + member, "x.big.org"));
    rig.Feed(WhoEnd("#big"));
    rig.Feed(WhoReply("*", "bob", "~bob", "x.big.org"));
    rig.Feed(WhoEnd("bob"));

    IgnoreMgr& ignore = Preferences.GetIgnore();
    // One entry although bob was listed twice: the reply to his own WHO finds the action already
    // served and adds nothing.
    ASSERT_EQ(ignore.Count(), 1u);
    // The tilde of ~bob becomes a star and so does the first label of x.big.org, giving
    // *!*bob@*.big.org.
    EXPECT_EQ(ignore.Get(0)->Mask, "*!*bob@*.big.org");
    // The ignore notice stands between ann and carl because it is printed as bob's line arrives,
    // not at the end of either WHO.
    EXPECT_EQ(rig.Printed(), (std::vector<std::string>{
                                 "current|" + kWho + "|ann (~ann@x.big.org) [Real ann]: s1 (0 hops) [H]|Whois",
                                 "current|" + Label("IGNORE") + "|*!*bob@*.big.org is now being ignored|Local",
                                 "current|" + kWho + "|carl (~carl@x.big.org) [Real carl]: s1 (0 hops) [H]|Whois",
                                 "current|" + kWho + "|End of WHO list|Whois",
                             }));
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
}

TEST_F(WhoQueue, AUsersWhoAmongWaitingSilentOnesEndsOnlyItself)
{
    WhoRig rig;
    for (const char* channel : {"#c1", "#c2", "#c3"}) {
        rig.host.OpenChannel(*rig.connection, channel);
        // The action is listed at once, but its WHO waits in the queue; until that line leaves, no
        // reply can be meant for it.
        rig.connection->Who().SendWho(SendLane::Automatic, {.Kind = WHO_SILENT_CHANNEL, .Target = channel});
    }
    rig.Run("who #c2");
    // The user's WHO leaves first; Velko's own wait.
    EXPECT_EQ(rig.connection->Queue().TakeFront(), "WHO #c2");
    rig.Feed(WhoReply("#c2", "ann"));
    rig.Feed(WhoEnd("#c2"));
    const std::vector<std::string> printed = {
        "current|" + kWho + "|ann (u@h.d1.d2) [Real ann]: s1 (0 hops) [H]|Whois",
        "current|" + kWho + "|End of WHO list|Whois"};
    EXPECT_EQ(rig.Printed(), printed);
    // The silent action for #c2 is still there although an end for #c2 came: its own WHO had not
    // left, so that end belonged to the user's.
    EXPECT_EQ(rig.Kinds(), (std::vector<WhoActionKind>{WHO_SILENT_CHANNEL, WHO_SILENT_CHANNEL, WHO_SILENT_CHANNEL}));

    // Their own replies, once their WHOs left, go silently.
    EXPECT_EQ(rig.Queued(), (std::vector<std::string>{"WHO #c1", "WHO #c2", "WHO #c3"}));
    for (const char* channel : {"#c1", "#c2", "#c3"}) {
        rig.Feed(WhoReply(channel, "bob"));
        rig.Feed(WhoEnd(channel));
    }
    // The printed lines are the same as before, so three more replies and ends added nothing to
    // them.
    EXPECT_EQ(rig.Printed(), printed);
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
}

// Both WHOs are still queued when the queue is cleared, one automatic and one from the user. If
// their actions stayed, they would wait for answers to lines that were never sent and would take
// the replies to some later WHO.
TEST_F(WhoQueue, WhosDroppedUnsentTakeTheirActionsWithThem)
{
    WhoRig rig;
    rig.connection->Who().SendWho(SendLane::Automatic, {.Kind = WHO_SILENT_CHANNEL, .Target = "#c"});
    rig.Run("dns bob");
    rig.Run("clearsendq");
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
    rig.Feed(WhoReply("*", "bob", "b", "bob.example.org"));
    rig.Feed(WhoEnd("bob"));
    // With no action left, bob's reply is shown like the answer to a WHO the user typed.
    EXPECT_EQ(rig.Printed(), (std::vector<std::string>{
                                 "current|" + kWho + "|bob (b@bob.example.org) [Real bob]: s1 (0 hops) [H]|Whois",
                                 "current|" + kWho + "|End of WHO list|Whois"}));
    EXPECT_TRUE(rig.sink.calls.empty()) << "no look-up";
}

TEST_F(WhoQueue, AnEndForALaterActionFinishesTheOnesBeforeIt)
{
    WhoRig rig;
    rig.Run("whois ann");
    rig.Run("dns bob");
    rig.Queued();
    // The server never answered ann's WHO.
    rig.Feed(WhoEnd("bob"));
    // Replies come in the order of asking, so bob's end means ann's WHO will get no more. Her
    // action is finished as if its end had come, which for a whois without a reply means the plain
    // WHOIS; bob's dns had no host to look up.
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHOIS ann"});
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
}

// Covers both ways a connection is left, losing it and changing the server. Whatever was pending
// can no longer be answered, and kept actions would claim replies from the next server.
TEST_F(WhoQueue, PendingActionsEndWithTheConnection)
{
    WhoRig rig;
    rig.Run("ignore bob");
    rig.connection->Who().ExpectWho(WHO_SILENT_CHANNEL, "#c");
    rig.connection->OnDisconnected(false);
    EXPECT_TRUE(rig.connection->Who().Actions().empty());

    WhoRig other;
    other.Run("dns bob");
    other.connection->ChangeServer("127.0.0.1", 1);
    // Checked directly after the call, so the actions go when the change begins, not when a new
    // link is up.
    EXPECT_TRUE(other.connection->Who().Actions().empty());
}

// Each 421 for WHO removes the head action only. The first turns ann's whois into a direct WHOIS;
// the second drops the ignore with nothing sent, as there is no host to build a mask from.
TEST_F(WhoQueue, RefusedWhoDropsItsActionAndWhoisAsksDirectly)
{
    WhoRig rig;
    rig.Run("whois ann");
    rig.Run("ignore bob");
    rig.Queued();
    rig.Feed(":srv 421 me WHO :Unknown command");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHOIS ann"});
    EXPECT_EQ(rig.Kinds(), std::vector<WhoActionKind>{WHO_IGNORE});
    rig.Feed(":srv 421 me WHO :Unknown command");
    EXPECT_TRUE(rig.connection->Who().Actions().empty());
    EXPECT_TRUE(rig.Queued().empty());
    // The refusal is remembered: this whois skips the WHO and sends the WHOIS at once.
    rig.Run("whois carl");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"WHOIS carl"});
    EXPECT_EQ(rig.Printed(), (std::vector<std::string>{"current|-|WHO: Unknown command|Error",
                                                       "current|-|WHO: Unknown command|Error"}));
}

TEST_F(WhoQueue, EveryReplyRefreshesTheHostsPendingOrNot)
{
    WhoRig rig;
    rig.host.OpenChannel(*rig.connection, "#c");
    rig.host.OpenQuery(*rig.connection, "bob");
    // No action is pending here, yet both the channel and the query window are given the host.
    rig.Feed(WhoReply("#c", "bob", "b", "h"));
    rig.connection->Who().ExpectWho(WHO_OWN_MASK, "me");
    rig.Feed(WhoReply("*", "me", "m", "h2"));
    // The query window for bob is told of the reply about me too, so the nick is passed along with
    // the host.
    EXPECT_EQ(rig.sink.calls,
              (std::vector<std::string>{"#c SetUserHost bob b@h", "query bob PeerHostChanged bob b@h",
                                        "#c SetUserHost me m@h2", "query bob PeerHostChanged me m@h2"}));
}

TEST_F(WhoQueue, IsonRepliesReachTheNotifyHandler)
{
    // The notify list is global like the ignore list, so it is cleared before and after, and
    // filled before the rig is made.
    NotifyMgr& notify = Preferences.GetNotify();
    notify.Clear();
    notify.AddNick("ann");
    notify.AddNick("bob");
    WhoRig rig;
    // The double blank and the one at the end must not count as nicks: exactly two are expected to
    // be online.
    rig.Feed(":srv 303 me :ann  bob ");
    EXPECT_EQ(rig.connection->Notify().OnlineNicks(), (std::vector<std::string>{"ann", "bob"}));
    notify.Clear();
}

}  // namespace
