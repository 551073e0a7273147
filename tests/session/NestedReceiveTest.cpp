/*
 * Holds a connection inside a script handler and lets a second server line come in there, to check
 * that the two lines do not disturb each other. The stub's onFire callback sends the inner line
 * and waits for its output, so the recording sink gets the inner line's text first. The table
 * repeats this for a message, a topic, a pong and an invite.
 */
#include "tests/session/LineTestRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A handler whose script event runs a nested loop (a dialog) while another
// line arrives: the line is handled inside, and afterwards the event's texts
// and the outer handler's work are still those of its own line.
TEST(ConnectionReceive, AHandlerKeepsItsOwnLineAcrossANestedLoop)
{
    struct Case {
        ScriptEventId event;
        std::string outer;
        std::string inner;
        std::vector<std::string> printed;
    };
    const Case cases[] = {
        {SE_TEXT,
         ":alice!a@a.example PRIVMSG #c :first",
         ":bob!b@b.example PRIVMSG #d :second",
         {"#d|bob|second|Normal", "#c|alice|first|Normal"}},
        {SE_TOPIC,
         ":s.example 332 me #c :first topic",
         ":t.example 332 me #d :second topic",
         {"#d|-|Topic for #d is \"second topic\"|Topic", "#c|-|Topic for #c is \"first topic\"|Topic"}},
        {SE_PONG,
         ":s.example PONG first.example",
         ":s.example PONG a-much-longer-second-server-name.example.org",
         {"current|-|Received PING reply from the server|Info", "current|-|Received PING reply from the server|Info"}},
        {SE_INVITE,
         ":alice!a@a.example INVITE me :#c",
         ":bob!b@b.example INVITE me :#d",
         {"current|-|bob (b@b.example) has invited you to #d|Invite",
          "current|-|alice (a@a.example) has invited you to #c|Invite"}},
    };
    for (const Case& c : cases) {
        ScriptEventStub scripts;
        LineRig rig;
        ASSERT_TRUE(rig.linked);
        rig.host.OpenChannel(*rig.connection, "#c");
        rig.host.OpenChannel(*rig.connection, "#d");
        int held = 0;
        bool innerHandled = false;
        std::vector<std::string> textsBefore;
        std::vector<std::string> textsAfter;
        scripts.onFire = [&](ScriptEventId id, const ScriptEventArgs& args) {
            // The counter rises only for the event under test, since || stops early for other ids.
            // The inner line raises the same event again, finds held at 1 and returns, so the
            // nesting stops at one level.
            if (id != c.event || held++ > 0)
                return;
            textsBefore.assign(args.texts.begin(), args.texts.end());
            rig.Peer().SendNow(c.inner + "\r\n");
            innerHandled = WaitUntil([&] { return !rig.sink.lines.empty(); });
            textsAfter.assign(args.texts.begin(), args.texts.end());
        };
        rig.Peer().SendNow(c.outer + "\r\n");
        ASSERT_TRUE(WaitUntil([&] { return rig.sink.lines.size() >= c.printed.size(); })) << c.outer;
        EXPECT_TRUE(innerHandled) << c.outer;
        // Both pongs print the same text, so in that case only this comparison can tell whether
        // the inner line overwrote the outer one's texts.
        EXPECT_EQ(textsAfter, textsBefore) << c.outer;
        EXPECT_EQ(rig.Printed(), c.printed) << c.outer;
        if (c.event == SE_TOPIC) {
            EXPECT_TRUE(rig.sink.Called("#c SetTopic first topic"));
        }
    }
}

}  // namespace
