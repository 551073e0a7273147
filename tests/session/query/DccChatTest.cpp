// DCC chats of a query session over real loopback sockets: the line
// protocol both ways, offers and their time-out, failures, replacement and
// a script closing the window in the middle of a read.
#include "tests/session/ModelTestSupport.h"

#include "session/SendQueue.h"
#include "session/targets/ConnectionWindows.h"

#include <gtest/gtest.h>

namespace {

// Printed lines are filed under the window's current name. After a rename the tests have to ask
// for "query robert" instead, as ThePeersNickAndHost does.
const std::string kWhere = "query bob";

// The private message fed here makes the host open bob's window. Forget() then drops what that
// printed, so a test counts its own lines from zero. The timings are handed through so that a test
// can shorten the wait for an answer.
struct ChatRig : ModelRig {
    explicit ChatRig(QueryTimings timings = {}) : ModelRig({}, timings)
    {
        Feed(":bob!b@bob.host PRIVMSG me :hi");
        session = models.host.Query("bob");
        Forget();
    }

    // The peer offered a chat on its listener; the session connects to it.
    // The peer's end of the chat, or null.
    TestPeer* ConnectToOffer(TestPeer& peer)
    {
        // Listening comes first, because the port passed on below is read from the listening
        // socket.
        if (!peer.Listen())
            return nullptr;
        // Counted beforehand, so that an end accepted earlier on the same listener is not taken
        // for the new one.
        const std::size_t before = peer.accepted.size();
        session->ConnectDccChat(Loopback(), peer.Socket()->LocalPort());
        // The two ends learn of the connection in separate events, so both are waited for. The end
        // returned still belongs to peer.accepted and must not be used once the peer is gone.
        if (!WaitUntil([&] { return peer.accepted.size() > before && session->InDccMode(); }))
            return nullptr;
        return peer.accepted.back().get();
    }
    std::vector<std::string> Shown() const { return PrintedIn(kWhere); }
    bool WaitShown(std::size_t count)
    {
        // Waits for at least this many lines. Surplus lines are caught by the comparison that
        // follows in the test, not here.
        return WaitUntil([&] { return Shown().size() >= count; });
    }

    // Turns null by itself when the session is deleted, which the script test both checks and
    // waits for.
    QPointer<QuerySession> session;
};

TEST(DccChat, ReceivedLinesEndAtLfAndACrCutsThemShort)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;  // sent one after another
        std::vector<std::string> shown;
    };
    // Lines from the peer carry nf alone, own lines nf and ns. In the full buffer case 1023 of the
    // 1500 bytes are shown as soon as they are read, with the kind DCC; the other 477 wait for the
    // LF and come out as DCCChat. The literals are split after \x01 because the A of ACTION is a
    // hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"CR LF", {"hello\r\n"}, {"bob|hello|DCCChat|nf"}},
        {"a CR inside", {"a\rb\n"}, {"bob|a|DCCChat|nf"}},
        {"an action", {"\x01" "ACTION waves\x01\n"}, {"-|bob waves|Action|nf"}},
        {"a full buffer without LF", {std::string(1500, 'x'), "\n"},
         {"bob|" + std::string(1023, 'x') + "|DCC|nf", "bob|" + std::string(477, 'x') + "|DCCChat|nf"}},
        {"two lines in one read", {"one\ntwo\n"}, {"bob|one|DCCChat|nf", "bob|two|DCCChat|nf"}},
        {"one line over two reads", {"hal", "f\n"}, {"bob|half|DCCChat|nf"}},
        {"an empty line", {"\n"}, {"bob||DCCChat|nf"}},
    };
    for (const Case& c : cases) {
        ScriptEventStub scripts;
        ChatRig rig;
        // Declared after the rig, so it is destroyed first, while the dispatcher it was built on
        // still exists.
        TestPeer peer(rig.dispatcher);
        TestPeer* end = rig.ConnectToOffer(peer);
        ASSERT_NE(end, nullptr) << c.name;
        rig.Forget();
        for (const std::string& chunk : c.chunks) {
            end->SendNow(chunk);
            // Gives the session time to read this chunk before the next is sent. Without the pause
            // TCP may join "hal" and "f\n" into one read, and the case would no longer test a line
            // kept over two reads.
            RunEventLoopFor(30);
        }
        // The result is ignored on purpose: after a time-out the comparison below fails and prints
        // the lines that did come.
        rig.WaitShown(c.shown.size());
        EXPECT_EQ(rig.Shown(), c.shown) << c.name;
        // One script event for each line shown, the action and the piece cut at the full buffer
        // included.
        EXPECT_EQ(scripts.TextsOf(SE_CHAT).size(), c.shown.size()) << c.name;
        EXPECT_TRUE(rig.sink.Called("attention")) << c.name;
    }
}

TEST(DccChat, WhatIsTypedGoesOverTheChat)
{
    ChatRig rig;
    TestPeer peer(rig.dispatcher);
    TestPeer* end = rig.ConnectToOffer(peer);
    ASSERT_NE(end, nullptr);
    rig.Forget();
    rig.session->InputText("hello there");
    // An empty text goes out as a single blank, so the peer gets " \n" and the window shows " ".
    rig.session->Say("");
    // The command word matches in either case, and blanks around the action text are dropped: "me
    // waves " and "ME  jumps" send "waves" and "jumps".
    rig.session->InputCommand("me waves ");
    rig.session->InputCommand("ME  jumps");
    // Cut at 500 bytes, each piece ended by its own LF: 500 + 500 + 200.
    rig.session->Say(std::string(1200, 'y'));
    const std::string expected = "hello there\n \n\x01" "ACTION waves\x01\n\x01" "ACTION jumps\x01\n"
                                 + std::string(500, 'y') + "\n" + std::string(500, 'y') + "\n" + std::string(200, 'y')
                                 + "\n";
    // TCP may deliver the bytes in several parts, so the length is waited for before the content
    // is compared.
    ASSERT_TRUE(WaitUntil([&] { return end->received.size() >= expected.size(); }));
    EXPECT_EQ(end->received, expected);
    const std::vector<std::string> shown = rig.Shown();
    // Four lines for the first four inputs and three for the long text. This is an ASSERT because
    // the elements are indexed below.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0], "me|hello there|DCCChat|nf|ns");
    EXPECT_EQ(shown[1], "me| |DCCChat|nf|ns");
    EXPECT_EQ(shown[2], "-|me waves|Action|nf|ns");
    EXPECT_EQ(shown[3], "-|me jumps|Action|nf|ns");
    EXPECT_TRUE(rig.Queued().empty()) << "nothing goes to the server";

    // "me" alone is no chat action: the interpreter takes it.
    rig.Forget();
    rig.session->InputCommand("me");
    // That nothing arrives cannot be waited for, so the loop simply runs for a while before the
    // bytes are compared again.
    RunEventLoopFor(30);
    EXPECT_EQ(end->received, expected);
}

TEST(DccChat, AnOfferListensAndThePeerConnects)
{
    ChatRig rig;
    // The click is a toggle: with no chat it makes an offer, and the second click further down
    // closes the chat.
    rig.session->DccChatClick();
    EXPECT_EQ(rig.Shown(), std::vector<std::string>{"-|Sending a DCC Chat request to bob|DCC|nf|ns"});
    const std::uint16_t port = rig.session->OfferedPort();
    ASSERT_NE(port, 0);
    const std::string offer = "PRIVMSG bob :\x01" "DCC CHAT Chat 2130706433 " + std::to_string(port) + "\x01";
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{offer});
    EXPECT_EQ(rig.session->ChatState(), DccChatState::Offered);
    // IsDCC() is true as soon as the offer stands, while InDccMode() has to wait for the peer to
    // connect.
    EXPECT_TRUE(rig.session->IsDCC());

    TestPeer peer(rig.dispatcher);
    peer.receiveWhenConnected = true;
    ASSERT_TRUE(peer.ConnectTo(port));
    ASSERT_TRUE(WaitUntil([&] { return rig.session->InDccMode(); }));
    EXPECT_EQ(rig.Shown().back(), "-|DCC Chat connection established.|DCC|nf|ns");
    EXPECT_TRUE(rig.sink.Called("query bob button down"));
    peer.SendNow("hi there\n");
    // The third line, after the offer and the notice that the connection is established; nothing
    // has been forgotten since the rig was made.
    ASSERT_TRUE(rig.WaitShown(3));
    EXPECT_EQ(rig.Shown().back(), "bob|hi there|DCCChat|nf");
    rig.session->Say("back");
    ASSERT_TRUE(WaitUntil([&] { return peer.received == "back\n"; }));

    // The toggle closes it; typing goes to the server again.
    rig.Forget();
    rig.session->DccChatClick();
    EXPECT_EQ(rig.Shown(), std::vector<std::string>{"-|DCC Chat link with bob closed.|DCC|nf|ns"});
    EXPECT_EQ(rig.session->ChatState(), DccChatState::None);
    // A Received event with the value 0 is how the peer's socket reports that the other side has
    // closed.
    ASSERT_TRUE(WaitUntil([&] { return peer.Has(SocketEvent::Received) && peer.events.back().value == 0; }));
    rig.session->Say("by the server");
    EXPECT_EQ(rig.Queued(), std::vector<std::string>{"PRIVMSG bob :by the server"});
}

TEST(DccChat, ThePeerClosingOrNeverAnswering)
{
    {
        ChatRig rig;
        TestPeer peer(rig.dispatcher);
        TestPeer* end = rig.ConnectToOffer(peer);
        ASSERT_NE(end, nullptr);
        rig.Forget();
        // Only the peer's end goes away; the session has to notice it from its own socket and
        // reset its state.
        end->DeleteSocket();
        ASSERT_TRUE(rig.WaitShown(1));
        EXPECT_EQ(rig.Shown(), std::vector<std::string>{"-|DCC Chat connection terminated by bob.|Error|nf|ns"});
        EXPECT_EQ(rig.session->ChatState(), DccChatState::None);
        EXPECT_TRUE(rig.sink.Called("query bob button up"));
    }
    {
        ChatRig rig;
        // Nobody listens on this port, so the attempt fails before there is a chat. That is why
        // the message speaks of a lost connection and not of one terminated by bob.
        rig.session->ConnectDccChat(Loopback(), ClosedPort());
        ASSERT_TRUE(rig.WaitShown(2));
        EXPECT_EQ(rig.Shown(), (std::vector<std::string>{"-|Establishing a DCC Chat connection...|DCC|nf|ns",
                                                         "-|DCC Chat connection lost.|Error|nf|ns"}));
        EXPECT_FALSE(rig.session->IsDCC());
    }
}

TEST(DccChat, AnOfferNeedsAServerLinkAndAFreePort)
{
    {
        PrefsGuard prefs;
        ChatRig rig;
        // Three listeners in a row take the whole range.
        std::vector<std::unique_ptr<TestPeer>> taken;
        std::uint16_t base = 0;
        // FreeLoopbackPort() gives a single port and its neighbours may be in use, so a run of
        // three can take several attempts. Each attempt drops the listeners of the one before.
        for (int attempt = 0; attempt < 20 && taken.size() < 3; ++attempt) {
            taken.clear();
            base = static_cast<std::uint16_t>(FreeLoopbackPort());
            // The bound on base keeps base + 2 within 16 bits. A higher base leaves the loop empty
            // and the next attempt picks another port.
            for (std::uint16_t p = base; p < base + 3 && base < 65000; ++p) {
                auto peer = std::make_unique<TestPeer>(rig.dispatcher);
                if (!peer->Socket()->Bind(p) || !peer->Socket()->Listen(1))
                    break;
                taken.push_back(std::move(peer));
            }
        }
        ASSERT_EQ(taken.size(), 3u);
        Preferences.SetDCCBindRange(true);
        Preferences.SetPortRangeFrom(base);
        // The range includes its last port: base to base + 2 are just the three that are taken.
        Preferences.SetPortRangeTo(base + 2u);
        rig.session->OfferDccChat();
        EXPECT_EQ(rig.Shown(), std::vector<std::string>{"-|Cannot create a DCC connection!|Error|nf|ns"});
        EXPECT_TRUE(rig.Queued().empty());
        EXPECT_FALSE(rig.session->IsDCC());

        // One port of the range free again: the offer takes it.
        taken[1].reset();
        rig.Forget();
        rig.session->OfferDccChat();
        // base itself is still taken, so the search has to go on past the first failure to reach
        // base + 1.
        EXPECT_EQ(rig.session->OfferedPort(), base + 1);
    }
    {
        // Not linked to a server: no address to offer.
        ConnectionRig rig;
        rig.Make(Settings("127.0.0.1", 1));
        // Looking up a window with creation allowed needs a host to make it, hence the models
        // here.
        RecordingModels models(rig.sink);
        rig.connection->Windows().SetHost(&models.host);
        QueryTarget* query = rig.connection->Windows().FindQueryWin("bob", true, false);
        ASSERT_NE(query, nullptr);
        query->OfferDccChat();
        EXPECT_TRUE(rig.sink.Printed("Cannot create a DCC connection!"));
        // The failure comes before anything is queued, so the peer is not told of an offer that
        // does not exist.
        EXPECT_TRUE(rig.connection->Queue().Lines().empty());
        EXPECT_FALSE(query->IsDCC());
    }
}

TEST(DccChat, AnUnansweredOfferTimesOut)
{
    // Pins the default of two minutes, which the 50 ms used below would otherwise leave untested.
    EXPECT_EQ(QueryTimings{}.chatListenMs, 120 * 1000);
    ChatRig rig(QueryTimings{50});
    rig.session->OfferDccChat();
    // Read while the offer still stands; the late peer tries this port after the time-out.
    const std::uint16_t port = rig.session->OfferedPort();
    ASSERT_TRUE(rig.WaitShown(2));
    EXPECT_EQ(rig.Shown().back(), "-|DCC Chat request to bob timed out.|Error|nf|ns");
    EXPECT_EQ(rig.session->ChatState(), DccChatState::None);
    TestPeer late(rig.dispatcher);
    ASSERT_TRUE(late.ConnectTo(port));
    ASSERT_TRUE(WaitUntil([&] { return late.Has(SocketEvent::ConnectDone); }));
    // ConnectTo() merely starts the attempt. Its outcome is the value of the ConnectDone event,
    // and anything but 0 is a failure.
    EXPECT_NE(late.events.back().value, 0) << "nobody listens any more";
}

TEST(DccChat, ASecondAcceptedOfferReplacesTheChat)
{
    PrefsGuard prefs;
    // With this setting the offer fed below is taken up without any further call from the test.
    Preferences.SetOnChatRequest(0);
    ChatRig rig;
    TestPeer first(rig.dispatcher);
    TestPeer* firstEnd = rig.ConnectToOffer(first);
    ASSERT_NE(firstEnd, nullptr);

    TestPeer second(rig.dispatcher);
    ASSERT_TRUE(second.Listen());
    rig.Forget();
    rig.Feed(":bob!b@bob.host PRIVMSG me :\x01" "DCC CHAT chat 2130706433 "
             + std::to_string(second.Socket()->LocalPort()) + "\x01");
    // InDccMode() alone could still be true from the first chat, so the second listener must have
    // accepted as well.
    ASSERT_TRUE(WaitUntil([&] { return !second.accepted.empty() && rig.session->InDccMode(); }));
    EXPECT_EQ(rig.models.host.Query("bob"), rig.session.data()) << "the same window";
    ASSERT_TRUE(WaitUntil([&] { return firstEnd->Has(SocketEvent::Received) && firstEnd->events.back().value == 0; }))
        << "the first chat is closed";
    second.accepted.front()->SendNow("from the second\n");
    ASSERT_TRUE(WaitUntil([&] { return rig.sink.Printed("from the second"); }));
    rig.session->Say("to the second");
    ASSERT_TRUE(WaitUntil([&] { return second.accepted.front()->received == "to the second\n"; }));
    // What was typed after the change went to the second peer alone.
    EXPECT_EQ(firstEnd->received, "");
}

TEST(DccChat, AScriptClosingTheWindowStopsTheRead)
{
    ScriptEventStub scripts;
    ChatRig rig;
    TestPeer peer(rig.dispatcher);
    TestPeer* end = rig.ConnectToOffer(peer);
    ASSERT_NE(end, nullptr);
    rig.Forget();
    // Runs inside the session's own read, so the session is closed at once but deleted later: a
    // plain delete would free it while its functions are still on the stack.
    scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs&) {
        if (id == SE_CHAT && rig.session) {
            rig.session->WindowClosing();
            rig.session->deleteLater();
        }
    };
    // Sent in one piece, so that "two" can already be in the session's buffer when the handler
    // closes the window at "one".
    end->SendNow("one\ntwo\n");
    ASSERT_TRUE(WaitUntil([&] { return rig.session.isNull(); }));
    EXPECT_EQ(scripts.TextsOf(SE_CHAT), std::vector<std::vector<std::string>>{{"one"}});
    // Not even "one" is shown: the script event comes before the printing, and the window was
    // closed during it.
    EXPECT_TRUE(rig.Shown().empty());
    EXPECT_EQ(rig.connection->Windows().FindQueryWin("bob", false, false), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return end->Has(SocketEvent::Received) && end->events.back().value == 0; }));
}

TEST(DccChat, ThePeersNickAndHost)
{
    ChatRig rig;
    rig.Feed(":bob!b@bob.host NICK robert");
    EXPECT_EQ(rig.session->Peer(), "robert");
    EXPECT_EQ(rig.PrintedIn("query robert"), std::vector<std::string>{"-|bob is now known as robert|NickChange|nf|ns"});
    // Somebody else's change of nick leaves the session alone.
    rig.Feed(":carl!c@h NICK karl");
    EXPECT_EQ(rig.session->Peer(), "robert");
    // Nicks that differ in case alone still name the same peer, but the new spelling is taken
    // over, and the view is told under it.
    rig.session->PeerHostChanged("ROBERT", "r@new.host");
    EXPECT_EQ(rig.session->GetPeer().Nick, "ROBERT");
    EXPECT_EQ(rig.session->GetPeer().UserHost, "r@new.host");
    EXPECT_TRUE(rig.sink.Called("query ROBERT peer ROBERT r@new.host"));
}

}  // namespace
