// WhoQueue on a fake connection: no action for a WHO the queue refused, a
// WHOIS the queue refused asked again at the end, replies that pair with
// the head action only, once per nick, and actions in the order their WHOs
// left.
#include "tests/session/FakeConnection.h"

#include "session/who/WhoQueue.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string WhoReply(const std::string& nick, const std::string& host = "h.x", const std::string& server = "s1.net")
{
    return ":srv 352 me * u " + host + " " + server + " " + nick + " H :0 Real " + nick;
}

// Already parsed, unlike WhoReply, so it goes straight to HandleWhoEnd.
IrcMessage WhoEnd(const std::string& target)
{
    return FakeConnection::Message(":srv 315 me " + target + " :End of WHO list");
}

TEST(WhoQueueRoom, AWhoTheQueueRefusedWaitsForNoReply)
{
    // The lane is the one the WHO is sent on, and so the one to fill: a query's WHO goes by the
    // Query lane, the others by the User lane.
    const struct {
        const char* name;
        std::function<void(WhoQueue&)> ask;
        WhoActionKind kind;
        SendLane lane;
    } cases[] = {
        {"dns", [](WhoQueue& who) { who.WhoForDns("bob"); }, WHO_DNS, SendLane::User},
        {"ignore", [](WhoQueue& who) { who.WhoForIgnore("bob", 7); }, WHO_IGNORE, SendLane::User},
        {"whois", [](WhoQueue& who) { who.WhoForWhois("bob"); }, WHO_WHOIS, SendLane::User},
        {"query", [](WhoQueue& who) { who.WhoForQuery("bob"); }, WHO_SILENT_QUERY, SendLane::Query},
    };
    for (const auto& c : cases)
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", queue full" : ""));
            FakeConnection fake;
            // The lane is filled before the asking, so it is the WHO itself that finds no room.
            if (full)
                fake.FillQueue(0, c.lane);
            c.ask(fake.Who());
            if (full) {
                EXPECT_TRUE(fake.Who().Actions().empty());
                // Its reply, should one come, is only shown.
                fake.Forget();
                fake.Who().HandleWhoReply(FakeConnection::Message(WhoReply("bob")));
                EXPECT_EQ(fake.Trace(),
                          std::vector<std::string>{"current: bob (u@h.x) [Real bob]: s1.net (0 hops) [H]"});
            } else {
                EXPECT_EQ(fake.Queued(), std::vector<std::string>{"WHO bob"});
                // An assertion rather than an expectation, since front() on an empty list is
                // undefined.
                ASSERT_EQ(fake.Who().Actions().size(), 1u);
                EXPECT_EQ(fake.Who().Actions().front().Kind, c.kind);
                EXPECT_EQ(fake.Who().Actions().front().Target, "bob");
            }
        }
}

// In the full run the WHOIS cannot be queued at the reply. One line is then taken off, and the end
// of the WHO finds room to ask again. That second attempt is the plain "WHOIS bob", while the
// first, made with room, names the server from the reply.
TEST(WhoQueueRoom, AWhoisTheQueueRefusedAtTheReplyIsAskedAgainAtTheEnd)
{
    for (const bool fullAtReply : {false, true}) {
        SCOPED_TRACE(fullAtReply ? "queue full at the reply" : "room at the reply");
        FakeConnection fake;
        fake.Who().WhoForWhois("bob");
        fake.Queued();
        if (fullAtReply)
            fake.FillQueue();
        fake.Who().HandleWhoReply(FakeConnection::Message(WhoReply("bob")));
        if (fullAtReply)
            fake.Queue().TakeFront();
        fake.Who().HandleWhoEnd(WhoEnd("bob"));

        std::vector<std::string> whois;
        // The lines that filled the queue are in it too, so only those starting with WHOIS are
        // kept; "WHO bob" does not start that way.
        for (const std::string& line : fake.Queued())
            if (line.rfind("WHOIS", 0) == 0)
                whois.push_back(line);
        // Comparing the whole list also shows that the end does not ask a second time when the
        // reply already did.
        EXPECT_EQ(whois, std::vector<std::string>{fullAtReply ? "WHOIS bob" : "WHOIS s1.net bob"});
        EXPECT_TRUE(fake.Who().Actions().empty());
    }
}

TEST(WhoQueueRoom, RepliesPairWithTheHeadActionOnceForANick)
{
    FakeConnection fake;
    // With this window open the trace shows which replies reach it: it is told of ann's host as
    // well as bob's.
    fake.OpenQuery("bob");
    fake.Who().ExpectWho(WHO_DNS, "bob");
    fake.Who().ExpectWho(WHO_DNS, "ann");
    // Empties the trace, so that what the set-up did is not part of the expected calls.
    fake.Forget();

    // ann's reply while bob's action is the head: shown, not looked up.
    fake.Who().HandleWhoReply(FakeConnection::Message(WhoReply("ann", "a.host")));
    // BOB pairs with the target bob because case is folded. The next reply is for the same nick,
    // so it brings no second lookup, only the host refresh.
    fake.Who().HandleWhoReply(FakeConnection::Message(WhoReply("BOB", "first.host")));
    fake.Who().HandleWhoReply(FakeConnection::Message(WhoReply("bob", "second.host")));
    // An end for nothing pending is shown and ends nothing.
    fake.Who().HandleWhoEnd(WhoEnd("carol"));
    // Neither the replies nor carol's end removed an action; only an end that names a pending
    // target does.
    EXPECT_EQ(fake.Who().Actions().size(), 2u);
    fake.Who().HandleWhoEnd(WhoEnd("Bob"));
    ASSERT_EQ(fake.Who().Actions().size(), 1u);
    EXPECT_EQ(fake.Who().Actions().front().Target, "ann");

    // Every reply still refreshes the windows' hosts.
    EXPECT_EQ(fake.Trace(), (std::vector<std::string>{
                                "current: ann (u@a.host) [Real ann]: s1.net (0 hops) [H]",
                                "query bob PeerHostChanged ann u@a.host",
                                "lookup first.host",
                                "query bob PeerHostChanged BOB u@first.host",
                                "query bob PeerHostChanged bob u@second.host",
                                "current: End of WHO list",
                            }));

    // The server does not know WHO: the head goes without a reply.
    fake.Who().HeadRefused();
    // The first refusal removed ann's action, the last one, so this call meets an empty list and
    // must do nothing.
    fake.Who().HeadRefused();
    EXPECT_TRUE(fake.Who().Actions().empty());
}

TEST(WhoQueueRoom, TheUsersWhoThatOvertookVelkosOwnTakesItsReplies)
{
    FakeConnection fake;
    fake.OpenChannel("#c");
    // The burst allowance is in play only once the link is welcomed. The loop then uses up all of
    // it but the user's reserve, so the automatic WHO for #c has to wait while the user's WHO can
    // still be written at once.
    fake.Queue().LinkWelcomed();
    // Velko's own lines take what they may of the allowance.
    for (int i = 0; i < SendQueue::kBurstLines - SendQueue::kUserReserve; ++i)
        fake.Queue().QueueAutomatic("MODE #busy");
    TWHOAction silent;
    silent.Kind = WHO_SILENT_CHANNEL;
    silent.Target = "#c";
    ASSERT_TRUE(fake.Who().SendWho(SendLane::Automatic, silent));
    fake.Who().WhoForWhois("bob");
    // Everything below rests on the user's WHO having been written; if it were still queued,
    // neither action would have overtaken the other.
    ASSERT_EQ(fake.written.back(), "WHO bob");
    ASSERT_EQ(fake.Who().Actions().size(), 2u);
    // The action for #c was added first, yet bob's is the head: the list follows the order in
    // which the WHOs leave, because the server answers in that order.
    EXPECT_EQ(fake.Who().Actions().front().Target, "bob") << "its WHO left first";

    fake.Who().HandleWhoReply(FakeConnection::Message(WhoReply("bob")));
    fake.Who().HandleWhoEnd(WhoEnd("bob"));
    // The WHOIS made by the reply stands ahead of the automatic WHO, though it was queued later.
    EXPECT_EQ(fake.Queue().Lines(), (std::vector<std::string>{"WHOIS s1.net bob", "WHO #c"}));
    ASSERT_EQ(fake.Who().Actions().size(), 1u);
    EXPECT_EQ(fake.Who().Actions().front().Target, "#c") << "still waiting for its replies";
}

}  // namespace
