// Channel models, query sessions, CTCP and DCC against a real server, with
// two connections: alice (A) and bob (B).
#include "tests/session/ModelTestSupport.h"

#include "session/IRCSession.h"
#include "tests/session/NgircdClient.h"

#include "settings/VersionInfo.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

struct Client : NgircdClient<RecordingModels> {
    using NgircdClient::NgircdClient;

    // The live channel model, once its names list is done.
    ChannelModel* WaitChannel(const std::string& name)
    {
        // The lambda captures it by reference, so the caller gets the pointer from the last check,
        // or null if the channel never appeared.
        ChannelModel* model = nullptr;
        WaitUntil([&] {
            model = windows.host.Channel(name);
            return model && model->NamesDone() && model->Users().Count() > 0;
        });
        return model;
    }
};

// Both clients connect over loopback with the same user name, so one string serves for alice and
// bob in the join, topic, part and quit lines.
const std::string kHost = "~vuser@127.0.0.1";

TEST(ChannelNgircd, TwoUsersInOneChannel)
{
    PrefsGuard prefs;
    // The WHO on join is what fills in UserHost below, and the rejoin preference is what brings
    // bob back after the kick.
    Preferences.SetWhoOnJoin(true);
    Preferences.SetMiscRejoin(true);
    Preferences.SetNickSort(0);
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    Client a(server, "alice");
    Client b(server, "bob");
    ASSERT_TRUE(a.registered && b.registered);

    a.Run("join #t");
    ChannelModel* at = a.WaitChannel("#t");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(Members(*at), "@alice");

    b.Run("join #t");
    ChannelModel* bt = b.WaitChannel("#t");
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(Members(*bt), "@alice bob");
    // The silent WHO after the join fills in both hosts.
    ASSERT_TRUE(WaitUntil([&] {
        return bt->FindUser("alice")->UserHost == kHost && bt->FindUser("bob")->UserHost == kHost;
    }));
    EXPECT_FALSE(b.rig.sink.Printed("End of WHO list"));
    ASSERT_TRUE(a.WaitPrinted("#t|-|bob (" + kHost + ") has joined #t|Join|nf"));
    EXPECT_EQ(Members(*at), "@alice bob");
    EXPECT_EQ(a.windows.ViewOf(*at)->stats, "2 users, 1 ops");

    // A server does not send a channel message back to its sender, so bob's copy is printed
    // locally as OwnMessage while alice's arrives over the wire as Normal.
    bt->InputText("hello all");
    EXPECT_TRUE(b.WaitPrinted("#t|bob|hello all|OwnMessage|nf"));
    EXPECT_TRUE(a.WaitPrinted("#t|bob|hello all|Normal"));

    a.Run("topic a new topic", at);
    ASSERT_TRUE(b.WaitPrinted("#t|-|alice has set the topic to \"a new topic\"|Topic"));
    EXPECT_EQ(bt->GetTopic(), "a new topic");
    EXPECT_EQ(bt->Data.TopicSetBy, "alice (" + kHost + ")");

    // Each letter takes its own nick, so bob is opped, voiced and devoiced in one line. The
    // devoice text is printed last, so once it is there the other two can be checked without
    // waiting.
    a.Run("mode #t +ov-v bob bob bob", at);
    ASSERT_TRUE(b.WaitPrinted("#t|-|alice removed voice from bob|Mode|nf"));
    EXPECT_TRUE(b.rig.sink.Printed("alice opped bob"));
    EXPECT_TRUE(b.rig.sink.Printed("alice gave voice to bob"));
    EXPECT_EQ(Members(*bt), "@alice @bob");
    EXPECT_EQ(bt->OwnStatusIcon(), 0);

    a.Run("mode #t +lk 10 pw", at);
    ASSERT_TRUE(b.WaitPrintedStarting("#t|-|alice set channel modes to "));
    EXPECT_EQ(bt->Data.Limit, 10);
    EXPECT_EQ(bt->Data.Key, "pw");
    EXPECT_EQ(bt->Data.ModeLetters(), "lk");
    // This server answers a bare -k with "-k *", and lists its member statuses.
    a.Run("mode #t -k", at);
    ASSERT_TRUE(b.WaitPrinted("#t|-|alice set channel modes to no keyword|Mode|nf"));
    // A removal stores the argument the server sent, here the asterisk, instead of emptying the
    // key.
    EXPECT_EQ(bt->Data.Key, "*");
    EXPECT_EQ(b.rig.connection->Session().PrefixModes, "qaohv");
    EXPECT_EQ(b.rig.connection->Session().PrefixChars, "~&@%+");
    // The real key has to be back in bob's model before the kick, because the rejoin sends the
    // stored one.
    a.Run("mode #t +k pw", at);
    ASSERT_TRUE(WaitUntil([&] { return bt->Data.Key == "pw"; }));

    b.Run("nick bobby");
    ASSERT_TRUE(a.WaitPrinted("#t|-|bob is now known as bobby|NickChange|nf"));
    EXPECT_EQ(Members(*at), "@alice @bobby");
    // The two connections read the rename independently, so alice having printed it says nothing
    // about bob's own list yet.
    ASSERT_TRUE(WaitUntil([&] { return Members(*bt) == "@alice @bobby"; }));

    // Kicked: the window keeps its members, greys and rejoins with the key.
    b.rig.sink.lines.clear();
    a.Run("kick bobby out you go", at);
    ASSERT_TRUE(b.WaitPrinted("#t|-|You've been kicked out #t by alice (out you go)|Kick|nf"));
    EXPECT_TRUE(b.rig.sink.Called("#t input grey"));
    // The channel still has +k, so this join shows that the rejoin carried the right key.
    ASSERT_TRUE(a.WaitPrinted("#t|-|bobby (" + kHost + ") has joined #t|Join|nf"));
    // The old member list survives the kick, so the wait also needs the input enabled and the
    // names complete. Bobby comes back without his op.
    ASSERT_TRUE(WaitUntil([&] { return !bt->InputDisabled() && bt->NamesDone() && Members(*bt) == "@alice bobby"; }));
    EXPECT_EQ(b.windows.host.Channel("#t"), bt) << "the same window";

    b.Run("part #t", bt);
    ASSERT_TRUE(a.WaitPrintedStarting("#t|-|bobby (" + kHost + ") has left #t ("));
    ASSERT_TRUE(WaitUntil([&] { return b.windows.host.Channel("#t") == nullptr; }));
    b.Run("join #t pw");
    // Parting removed the old model, so bt must be fetched again before it is used.
    bt = b.WaitChannel("#t");
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(Members(*bt), "@alice bobby");
    b.rig.connection->Quit();
    ASSERT_TRUE(a.WaitPrintedStarting("#t|-|bobby (" + kHost + ") has quit #t ("));
    EXPECT_EQ(Members(*at), "@alice");
}

TEST(ChannelNgircd, CtcpRepliesDccChatAndAFileOffer)
{
    PrefsGuard prefs;
    TempDir downloads;
    Preferences.SetDownloadsDir(downloads.Path());
    Preferences.SetOnChatRequest(0);
    Preferences.SetOnSendRequest(0);
    // Declared before the clients, so it is destroyed after them. It records each transfer request
    // as text.
    RecordingDccOffers engine;
    NgircdServer server;
    ASSERT_TRUE(server.Start()) << server.Output();
    Client a(server, "alice");
    Client b(server, "bob");
    ASSERT_TRUE(a.registered && b.registered);

    a.Run("ctcp bob VERSION");
    ASSERT_TRUE(a.WaitPrintedStarting("current|bob|CTCP VERSION reply: " + TheVersionInfo().GetProductName() + " "));
    EXPECT_TRUE(b.rig.sink.Printed("Received CTCP VERSION from alice"));
    a.Run("ctcp bob PING " + std::to_string(std::time(nullptr)));
    ASSERT_TRUE(a.WaitPrintedStarting("current|bob|CTCP PING reply: "));
    a.Run("ctcp bob TIME");
    ASSERT_TRUE(a.WaitPrintedStarting("current|bob|CTCP TIME reply: "));

    // A offers, B accepts at once; a line and an action each way.
    a.Run("dcc chat bob");
    QuerySession* aq = a.windows.host.Query("bob");
    ASSERT_NE(aq, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return b.windows.host.Query("alice") && b.windows.host.Query("alice")->InDccMode(); }));
    QuerySession* bq = b.windows.host.Query("alice");
    // Each end enters DCC mode on its own, so alice's side is awaited too before she speaks.
    ASSERT_TRUE(WaitUntil([&] { return aq->InDccMode(); }));
    aq->Say("hello over dcc");
    EXPECT_TRUE(b.WaitPrinted("query alice|alice|hello over dcc|DCCChat|nf"));
    bq->InputCommand("me waves");
    EXPECT_TRUE(a.WaitPrinted("query bob|-|bob waves|Action|nf"));
    EXPECT_TRUE(b.rig.sink.Printed("bob waves"));

    // B's crafted offer reaches A's engine as a plain name from loopback.
    b.Run("ctcp alice DCC SEND ../x.txt 2130706433 5000 10");
    // The address is one decimal number: 127 * 16777216 + 1 = 2130706433, which is 127.0.0.1. Port
    // 5000 and size 10 follow it.
    ASSERT_TRUE(WaitUntil([&] { return !engine.calls.empty(); }));
    // The "../" is dropped from the offered name, so the target lies directly in the downloads
    // directory.
    const std::string received = "receive bob new 127.0.0.1:5000 10 " + downloads.Path() + "/x.txt";
    EXPECT_EQ(engine.calls, std::vector<std::string>{received});
}

}  // namespace
