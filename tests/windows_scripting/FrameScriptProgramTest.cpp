// Scripts acting on real windows through the frame: the active channel and
// server, printing into the active window, a window's own SE_OPEN handlers
// and a handler that opens windows from them, and a query closed from a
// handler after the handler has returned.
#include "scripting/VelkoScript.h"
#include "session/channel/ChannelModel.h"
#include "session/query/QuerySession.h"
#include "session/targets/ConnectionWindows.h"
#include "tests/support/BoundedWait.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/scripting/FrameScriptProgram.h"
#include "windows/scripting/ScriptingWin.h"
#include "windows/scripting/ScriptingWindows.h"
#include "windows/view/IRCList.h"

#include <QMdiSubWindow>

namespace {

// Points the script host at a program built on the fixture's frame for the length of one test. The
// host is there before the fixture and stays after it, so the destructor has to undo what a test
// left in it.
class FrameScripts : public ConversationFixture {
protected:
    FrameScripts() : program(frame)
    {
        RegisterScriptingWindows();
        ScriptHost()->SetProgram(&program);
    }
    ~FrameScripts() override
    {
        // The reload drops the handlers and functions the test's code defined, so that none of
        // them runs in the next test.
        ScriptHost()->ReloadScripts(ScriptsMgr());
        // The program is a member and goes right after this body; the host must not keep a pointer
        // to it.
        ScriptHost()->SetProgram(nullptr);
    }

    // What scripts printed into the console.
    std::vector<std::string> ConsoleLines()
    {
        // A last line without a line break waits in the host until a flush, so it would be missing
        // from the rows read below.
        ScriptHost()->FlushScriptOutput();
        std::vector<std::string> lines;
        if (auto* console = qobject_cast<TScriptingWin*>(frame.EnsureScriptingWin()))
            for (int i = 0; i < console->View()->RowCount(); ++i)
                lines.push_back(console->View()->GetRow(i)->Text());
        return lines;
    }

    FrameScriptProgram program;
};

TEST_F(FrameScripts, TheActiveChannelWindowIsTheScriptsChannelAndCommandContext)
{
    TChanWin* chan = Join("#c", "me other");
    ASSERT_NE(chan, nullptr);
    Activate(chan);
    // Takes the lines sent while joining out of the record, so that the next call returns just
    // what the script sent.
    Sent();
    ScriptHost()->RunScriptCode(R"($c = GetCurrentChannel(); cmd('TOPIC new topic');
                                   DisplayOnActiveWin('from a script ' . $c->getName() . ' ' . $c->getServer()->getHost());)");
    // The script named no channel: 'TOPIC new topic' was completed with the active window's
    // channel.
    EXPECT_EQ(Sent(), std::vector<std::string>{"TOPIC #c :new topic"});
    EXPECT_EQ(LastRow(*chan->View()).second, "from a script #c irc.example");

    // With the server window active there is no current channel, so the same command sends nothing
    // and its complaint lands in that window.
    Activate(server);
    ScriptHost()->RunScriptCode("var_dump(GetCurrentChannel()); cmd('TOPIC x');");
    ScriptHost()->FlushScriptOutput();
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(LastRow(*server->View()).second, "Not in a channel!");
}

TEST_F(FrameScripts, OpenHandlersSpeakInTheWindowBeingOpened)
{
    // The query's handler issues QUERY for the very nick whose window is still being opened. The
    // command has to find that window rather than open a second one.
    ScriptHost()->RunScriptCode(R"(RegisterEvent(function ($w) {
                                       if ($w instanceof Query) { $w->say('hello ' . $w->getNick()); cmd('QUERY ' . $w->getNick()); }
                                       if ($w instanceof Channel) $w->say('hello ' . $w->getName());
                                       return 1; }, SE_OPEN);)");
    Sent();
    ASSERT_NE(Join("#c", "me bob"), nullptr);
    Feed(":bob!b@h.example PRIVMSG me :hi");
    ScriptHost()->FlushScriptOutput();
    std::vector<std::string> said = Sent();
    // Opening the windows can send other commands too; just the messages the handlers spoke matter
    // here.
    std::erase_if(said, [](const std::string& line) { return !line.starts_with("PRIVMSG"); });
    EXPECT_EQ(said, (std::vector<std::string>{"PRIVMSG #c :hello #c", "PRIVMSG bob :hello bob"}));
    EXPECT_EQ(Connection().Windows().QuerySnapshot().size(), 1u);
    EXPECT_EQ(Connection().Windows().ChannelSnapshot().size(), 1u);
}

TEST_F(FrameScripts, AnOpenHandlerThatOpensAQueryForEachQueryStopsAtTheNestingBound)
{
    // The static counter lives across the nested calls, so each run asks for a new nick: bob's
    // handler opens q1, the one for q1 opens q2, and so on.
    ScriptHost()->RunScriptCode(R"(RegisterEvent(function ($w) { static $n = 0;
                                       if ($w instanceof Query) { echo 'open ', $w->getNick(), "\n"; cmd('QUERY q' . ++$n); }
                                       return 1; }, SE_OPEN);
                                   RegisterEvent(function ($w, $m, $t) { echo "text $t\n"; return 1; }, SE_TEXT);)");
    Feed(":bob!b@h.example PRIVMSG me :hi");
    // Handlers ran for bob and 15 of the queries they opened; the 16th
    // opened without them and opened nothing more.
    std::vector<std::string> expected{"open bob"};
    for (int n = 1; n < kEventNesting; ++n)
        expected.push_back("open q" + std::to_string(n));
    // The complaint appears once, after the output of the deepest handler. The message that opened
    // bob's window still reaches the SE_TEXT handler afterwards.
    expected.push_back("The script console(1) : eval()'d code raised SE_OPEN inside its own handlers 16 deep and is ended");
    expected.push_back("text hi");
    EXPECT_EQ(ConsoleLines(), expected);
    EXPECT_NE(Connection().Windows().FindQueryWin("q16", false, false), nullptr);
    EXPECT_EQ(Connection().Windows().FindQueryWin("q17", false, false), nullptr);
    // The next event's handlers run.
    Feed(":bob!b@h.example PRIVMSG me :again");
    // The nesting count has gone back down, so the bound does not silence later events.
    EXPECT_EQ(ConsoleLines().back(), "text again");
}

TEST_F(FrameScripts, AQueryClosedByAHandlerGoesAfterTheHandler)
{
    // The handler uses the window after closing it, so the close may only be noted while the
    // handler runs.
    ScriptHost()->RunScriptCode(R"(function text($w, $m, $t) {
                                       if ($w instanceof Query) { $w->close(); $w->say('still here'); }
                                       return 1; }
                                   RegisterEvent('text', SE_TEXT);)");
    Sent();
    Feed(":bob!b@h.example PRIVMSG me :please close");
    // The guarded pointer turns null when the window is deleted, which is how the wait below sees
    // it go.
    const QPointer<TQueryWin> query = Query("bob");
    ASSERT_FALSE(query.isNull());
    EXPECT_EQ(Sent(), std::vector<std::string>{"PRIVMSG bob :still here"});
    // The deletion comes from the event loop, not from Feed, so the test has to let events run.
    EXPECT_TRUE(WaitUntil([&] { return query.isNull(); }));
    EXPECT_EQ(Connection().Windows().FindQueryWin("bob", false, false), nullptr);
}

}  // namespace
