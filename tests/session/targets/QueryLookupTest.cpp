// Finding a connection's query window by the peer's nick: letter case
// folded, renames followed, chats passed over when asked, closed and gone
// windows never found.
#include "tests/session/LineTestRig.h"

#include "session/targets/ConnectionWindows.h"

#include <gtest/gtest.h>

namespace {

TEST(QueryLookup, FoundByFoldedNickThroughRenamesChatsAndCloses)
{
    LineRig rig;
    ServerConnection& connection = *rig.connection;
    RecordingQuery& bob = rig.host.OpenQuery(connection, "Bob");
    RecordingQuery& carol = rig.host.OpenQuery(connection, "carol");
    const auto find = [&](const char* nick, bool skipDCC = false) {
        return connection.Windows().FindQueryWin(nick, false, skipDCC);
    };
    const struct {
        const char* nick;
        QueryTarget* window;
    } before[] = {{"bob", &bob}, {"BOB", &bob}, {"Carol", &carol}, {"dave", nullptr}, {"bo", nullptr}};
    for (const auto& c : before)
        EXPECT_EQ(find(c.nick), c.window) << c.nick;

    rig.Feed(":Bob!b@h NICK robert");
    EXPECT_EQ(find("robert"), &bob);
    EXPECT_EQ(find("bob"), nullptr);
    rig.Feed(":robert!b@h NICK Robert");
    EXPECT_EQ(find("ROBERT"), &bob);
    // Someone else's rename leaves the window where it is.
    rig.Feed(":dave!d@h NICK bob");
    EXPECT_EQ(find("robert"), &bob);
    EXPECT_EQ(find("bob"), nullptr);

    // A window with a chat is passed over when asked; the first made wins.
    bob.dcc = true;
    EXPECT_EQ(find("robert", true), nullptr);
    RecordingQuery& plain = rig.host.OpenQuery(connection, "robert");
    EXPECT_EQ(find("robert", true), &plain);
    EXPECT_EQ(find("robert"), &bob);

    connection.Windows().RemoveQueryWin(&bob);
    EXPECT_EQ(find("robert"), &plain);
    delete &plain;
    EXPECT_EQ(find("robert"), nullptr);
    EXPECT_EQ(find("carol"), &carol);
}

// Windows made and gone again leave nothing behind in the list.
TEST(QueryLookup, GoneWindowsDoNotPileUp)
{
    LineRig rig;
    ServerConnection& connection = *rig.connection;
    for (int i = 0; i < 1000; ++i)
        delete &rig.host.OpenQuery(connection, "n" + std::to_string(i));
    rig.host.OpenQuery(connection, "last");
    EXPECT_LT(connection.Windows().QueryWindows().size(), 100u);
    EXPECT_NE(connection.Windows().FindQueryWin("last", false, false), nullptr);
    EXPECT_EQ(connection.Windows().FindQueryWin("n999", false, false), nullptr);
}

}  // namespace
