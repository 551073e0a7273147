// Scripts acting on real windows through the frame: the active channel and
// server, printing into the active window, a window's own SE_OPEN handlers,
// and a query closed from a handler after the handler has returned.
#include "scripting/VelkoScript.h"
#include "session/channel/ChannelModel.h"
#include "session/query/QuerySession.h"
#include "session/targets/ConnectionWindows.h"
#include "tests/support/BoundedWait.h"
#include "tests/windows/ConversationTestSupport.h"
#include "windows/scripting/FrameScriptProgram.h"

#include <QMdiSubWindow>

namespace {

class FrameScripts : public ConversationFixture {
protected:
    FrameScripts() : program(frame) { ScriptHost()->SetProgram(&program); }
    ~FrameScripts() override
    {
        ScriptHost()->ReloadScripts(ScriptsMgr());
        ScriptHost()->SetProgram(nullptr);
    }

    FrameScriptProgram program;
};

TEST_F(FrameScripts, TheActiveChannelWindowIsTheScriptsChannelAndCommandContext)
{
    TChanWin* chan = Join("#c", "me other");
    ASSERT_NE(chan, nullptr);
    Activate(chan);
    Sent();
    ScriptHost()->RunScriptCode(R"($c = GetCurrentChannel(); cmd('TOPIC new topic');
                                   DisplayOnActiveWin('from a script ' . $c->getName() . ' ' . $c->getServer()->getHost());)");
    EXPECT_EQ(Sent(), std::vector<std::string>{"TOPIC #c :new topic"});
    EXPECT_EQ(LastRow(*chan->View()).second, "from a script #c irc.example");

    Activate(server);
    ScriptHost()->RunScriptCode("var_dump(GetCurrentChannel()); cmd('TOPIC x');");
    ScriptHost()->FlushScriptOutput();
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(LastRow(*server->View()).second, "Not in a channel!");
}

TEST_F(FrameScripts, OpenHandlersSpeakInTheWindowBeingOpened)
{
    ScriptHost()->RunScriptCode(R"(RegisterEvent(function ($w) {
                                       if ($w instanceof Query) { $w->say('hello ' . $w->getNick()); cmd('QUERY ' . $w->getNick()); }
                                       if ($w instanceof Channel) $w->say('hello ' . $w->getName());
                                       return 1; }, SE_OPEN);)");
    Sent();
    ASSERT_NE(Join("#c", "me bob"), nullptr);
    Feed(":bob!b@h.example PRIVMSG me :hi");
    ScriptHost()->FlushScriptOutput();
    std::vector<std::string> said = Sent();
    std::erase_if(said, [](const std::string& line) { return !line.starts_with("PRIVMSG"); });
    EXPECT_EQ(said, (std::vector<std::string>{"PRIVMSG #c :hello #c", "PRIVMSG bob :hello bob"}));
    EXPECT_EQ(Connection().Windows().QuerySnapshot().size(), 1u);
    EXPECT_EQ(Connection().Windows().ChannelSnapshot().size(), 1u);
}

TEST_F(FrameScripts, AQueryClosedByAHandlerGoesAfterTheHandler)
{
    ScriptHost()->RunScriptCode(R"(function text($w, $m, $t) {
                                       if ($w instanceof Query) { $w->close(); $w->say('still here'); }
                                       return 1; }
                                   RegisterEvent('text', SE_TEXT);)");
    Sent();
    Feed(":bob!b@h.example PRIVMSG me :please close");
    const QPointer<TQueryWin> query = Query("bob");
    ASSERT_FALSE(query.isNull());
    EXPECT_EQ(Sent(), std::vector<std::string>{"PRIVMSG bob :still here"});
    EXPECT_TRUE(WaitUntil([&] { return query.isNull(); }));
    EXPECT_EQ(Connection().Windows().FindQueryWin("bob", false, false), nullptr);
}

}  // namespace
