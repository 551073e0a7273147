// ConnectionWindows on a fake connection: channel look-ups, gone windows,
// the snapshots handlers walk, and the host asked for new windows only when
// there is none to find.
#include "tests/session/FakeConnection.h"

#include "session/targets/ConnectionWindows.h"
#include "session/targets/WindowHost.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionWindows, ChannelsAreFoundByFoldedNameAndGoneOnesCountAsNone)
{
    FakeConnection fake;
    ConnectionWindows& windows = fake.Windows();
    RecordingChannel& a = fake.OpenChannel("#a");
    RecordingChannel& b = fake.OpenChannel("#B");
    // Only case is folded. A trailing blank or a missing "#" makes another name, and an empty name
    // finds nothing.
    const struct {
        const char* name;
        ChannelTarget* window;
    } lookups[] = {{"#a", &a}, {"#A", &a}, {"#b", &b}, {"#B", &b}, {"#a ", nullptr}, {"a", nullptr}, {"", nullptr}};
    for (const auto& c : lookups)
        EXPECT_EQ(windows.FindChanWin(c.name), c.window) << c.name;

    // Deleted without RemoveChanWin(), as when a window is destroyed from outside. The list may
    // keep a null entry for it, which look-ups and snapshots have to pass over.
    delete &a;
    EXPECT_EQ(windows.FindChanWin("#a"), nullptr);
    EXPECT_EQ(windows.ChannelSnapshot().size(), 1u);
    // Removing #B must also sweep out the dead entry of #a, or the list would not be empty.
    windows.RemoveChanWin(&b);
    EXPECT_TRUE(windows.ChanWindows().empty()) << "gone ones leave with a removal";

    // ...and as windows are added, so that they do not pile up.
    for (int i = 0; i < 1000; ++i)
        delete &fake.OpenChannel("#n" + std::to_string(i));
    fake.OpenChannel("#last");
    // The bound is loose on purpose: some dead entries may wait for the next sweep, but a thousand
    // must not gather.
    EXPECT_LT(windows.ChanWindows().size(), 100u);
    EXPECT_EQ(windows.ChannelSnapshot().size(), 1u);
}

TEST(ConnectionWindows, AChannelJoinedAgainIsFoundUnderItsName)
{
    FakeConnection fake;
    ConnectionWindows& windows = fake.Windows();
    RecordingChannel& closed = fake.OpenChannel("#a");
    // Taken off the list but not deleted, so the window object lives on and must still not be
    // found.
    windows.RemoveChanWin(&closed);
    // The opposite case: deleted while listed, it can leave a dead entry under the same folded
    // name as the channel opened next.
    delete &fake.OpenChannel("#A");
    RecordingChannel& again = fake.OpenChannel("#a");
    EXPECT_EQ(windows.FindChanWin("#A"), &again);
    windows.RemoveChanWin(&again);
    // With the new window removed, neither of the two earlier ones may come back under the name.
    EXPECT_EQ(windows.FindChanWin("#a"), nullptr);
    EXPECT_TRUE(windows.ChanWindows().empty());
}

TEST(ConnectionWindows, ASnapshotKeepsTheWindowsOfItsMoment)
{
    FakeConnection fake;
    ConnectionWindows& windows = fake.Windows();
    RecordingChannel& a = fake.OpenChannel("#a");
    fake.OpenChannel("#b");
    RecordingQuery& bob = fake.OpenQuery("bob");
    // Gone before the snapshot is taken, so it is left out: bob is the one query in it.
    delete &fake.OpenQuery("gone");

    const std::vector<QPointer<ChannelTarget>> channels = windows.ChannelSnapshot();
    const std::vector<QPointer<QueryTarget>> queries = windows.QuerySnapshot();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries.front().data(), &bob);

    fake.OpenChannel("#c");
    fake.OpenQuery("carol");
    // A snapshot keeps its length when a window dies, and the entry turns null. Whoever walks one
    // has to test each pointer, since a handler may delete windows on the way.
    delete &a;
    EXPECT_EQ(channels.size(), 2u);
    EXPECT_TRUE(channels.front().isNull());
    EXPECT_EQ(queries.size(), 1u);
    // New snapshots see the present state: #b and #c here, bob and carol below.
    EXPECT_EQ(windows.ChannelSnapshot().size(), 2u);
    EXPECT_EQ(windows.QuerySnapshot().size(), 2u);
}

// Makes recording windows, or none when told; records each request with
// the connection it was made for.
class AskedHost : public WindowHost {
public:
    explicit AskedHost(FakeConnection& fake) : fake_(fake) {}

    ChannelTarget* CreateChannel(ConnectionContext& connection, std::string_view channel) override
    {
        // The suffix shows up in the expected texts if a window is asked for on behalf of another
        // connection.
        asked.push_back("channel " + std::string(channel) + (&connection == &fake_ ? "" : " elsewhere"));
        // The window is returned without being listed; that is left to ConnectionWindows, unlike
        // with NestingHost further down.
        return makes ? &fake_.Make<RecordingChannel>(fake_.sink, channel) : nullptr;
    }
    QueryTarget* CreateQuery(ConnectionContext& connection, std::string_view nick) override
    {
        asked.push_back("query " + std::string(nick) + (&connection == &fake_ ? "" : " elsewhere"));
        return makes ? &fake_.Make<RecordingQuery>(fake_.sink, nick) : nullptr;
    }

    bool makes = true;
    std::vector<std::string> asked;

private:
    FakeConnection& fake_;
};

TEST(ConnectionWindows, TheHostIsAskedOnlyWhenThereIsNoneToFind)
{
    FakeConnection fake;
    ConnectionWindows& windows = fake.Windows();
    AskedHost host(fake);
    windows.SetHost(&host);

    ChannelTarget* made = windows.CreateChanWin("#new");
    ASSERT_NE(made, nullptr);
    // Found although the host did not list it, so CreateChanWin() has filed it under its folded
    // name.
    EXPECT_EQ(windows.FindChanWin("#NEW"), made);

    EXPECT_EQ(windows.FindQueryWin("bob", false, false), nullptr);
    QueryTarget* bob = windows.FindQueryWin("bob", true, false);
    ASSERT_NE(bob, nullptr);
    // Creation is allowed here, but the window is found under the folded nick, so the host gets no
    // second request for bob.
    EXPECT_EQ(windows.FindQueryWin("BOB", true, false), bob);
    EXPECT_EQ(host.asked, (std::vector<std::string>{"channel #new", "query bob"}));

    // A window holding a chat is passed over when asked: a second one is made.
    static_cast<RecordingQuery*>(bob)->dcc = true;
    // The last argument asks for a window without a chat. The listed one has dcc set, so the host
    // is asked for another under the same nick.
    QueryTarget* plain = windows.FindQueryWin("bob", true, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, bob);
    // Without that argument the older window is returned, chat or not, even though two now share
    // the nick.
    EXPECT_EQ(windows.FindQueryWin("bob", false, false), bob);

    // A host that makes none: nothing is listed, and it is asked again.
    host.makes = false;
    host.asked.clear();
    EXPECT_EQ(windows.CreateChanWin("#refused"), nullptr);
    EXPECT_EQ(windows.FindQueryWin("ann", true, false), nullptr);
    // A refusal is not remembered: the same look-up asks the host once more, which gives the
    // second "query ann" below.
    EXPECT_EQ(windows.FindQueryWin("ann", true, false), nullptr);
    EXPECT_EQ(host.asked, (std::vector<std::string>{"channel #refused", "query ann", "query ann"}));
    EXPECT_EQ(windows.ChanWindows().size(), 1u);
    // Both are bob's; ann has left no entry behind.
    EXPECT_EQ(windows.QuerySnapshot().size(), 2u);

    // Without a host nothing is made and nobody is asked.
    windows.SetHost(nullptr);
    host.asked.clear();
    EXPECT_EQ(windows.CreateChanWin("#x"), nullptr);
    EXPECT_EQ(windows.FindQueryWin("carol", true, false), nullptr);
    EXPECT_TRUE(host.asked.empty());
}

TEST(ConnectionWindows, ARenamedPeersWindowIsFiledUnderItsNewNickOnly)
{
    FakeConnection fake;
    ConnectionWindows& windows = fake.Windows();
    RecordingQuery& bob = fake.OpenQuery("bob");
    RecordingQuery& carol = fake.OpenQuery("carol");

    // The window takes its new nick first. PeerRenamed() is handed just the old one, so it has to
    // read the new one from the window; in the other order it would file bob under "bob" again.
    bob.NickChanged("bob", "Robert");
    windows.PeerRenamed(&bob, "bob");
    // Told of a nick it was not filed under: the window stays where it is.
    windows.PeerRenamed(&carol, "bob");

    const struct {
        const char* nick;
        QueryTarget* window;
    } lookups[] = {{"robert", &bob}, {"ROBERT", &bob}, {"bob", nullptr}, {"carol", &carol}};
    for (const auto& c : lookups)
        EXPECT_EQ(windows.FindQueryWin(c.nick, false, false), c.window) << c.nick;

    // The removal has to look under the new nick; an entry left behind would still be found as
    // "robert".
    windows.RemoveQueryWin(&bob);
    EXPECT_EQ(windows.FindQueryWin("robert", false, false), nullptr);
    EXPECT_EQ(windows.QuerySnapshot().size(), 1u);
}

// Lists each window before it "opens", as the frame does, and opens the
// next one while the first is opening, as an open handler may.
class NestingHost : public WindowHost {
public:
    explicit NestingHost(FakeConnection& fake) : fake_(fake) {}

    ChannelTarget* CreateChannel(ConnectionContext&, std::string_view channel) override
    {
        auto& window = fake_.Make<RecordingChannel>(fake_.sink, channel);
        // Listed here already, so CreateChanWin() gets back a window it knows and must not add it
        // a second time.
        fake_.Windows().AddChanWin(&window);
        // Comes back into this function with "#inner", which does not match, so the nesting ends
        // after one level.
        if (channel == "#outer")
            fake_.Windows().CreateChanWin("#inner");
        return &window;
    }
    QueryTarget* CreateQuery(ConnectionContext&, std::string_view nick) override
    {
        auto& window = fake_.Make<RecordingQuery>(fake_.sink, nick);
        fake_.Windows().AddQueryWin(&window);
        // The same nesting for queries, entered through a look-up that is allowed to create.
        if (nick == "outer")
            fake_.Windows().FindQueryWin("inner", true, false);
        return &window;
    }

private:
    FakeConnection& fake_;
};

TEST(ConnectionWindows, AWindowOpenedWhileAnotherOpensIsListedOnce)
{
    FakeConnection fake;
    ConnectionWindows& windows = fake.Windows();
    NestingHost host(fake);
    windows.SetHost(&host);

    ASSERT_NE(windows.CreateChanWin("#outer"), nullptr);
    ASSERT_NE(windows.FindQueryWin("outer", true, false), nullptr);
    // The outer and the inner window, once each. A window listed both by the host and by the
    // caller would raise the count above two.
    EXPECT_EQ(windows.ChanWindows().size(), 2u);
    EXPECT_EQ(windows.QuerySnapshot().size(), 2u);
}

}  // namespace
