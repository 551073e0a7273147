// Handlers against a real server: a veto that hides a message, a command
// run from a handler that another client receives, a connection that keeps
// reading while a handler's dialog is open, and a handler waiting in its
// dialog that goes on when another script dies on a line meanwhile.
#include "session/channel/ChannelModel.h"

#include "session/HeadlessWindowHost.h"
#include "session/channel/ChannelView.h"
#include "session/targets/ConnectionWindows.h"
#include "tests/scripting/ScriptTestSupport.h"
#include "tests/session/ConnectionTestSupport.h"
#include "tests/support/RawIrcWatch.h"

#include <algorithm>

namespace {

// Records the text of each message in order, without its window, sender or event. Shows() matches
// part of a line, so test texts must not contain one another by accident.
class ShownLines : public ChannelView {
public:
    void AddMessage(std::optional<std::string_view>, std::string_view text, TIRCEvent, bool) override
    {
        texts.emplace_back(text);
    }
    bool Shows(std::string_view part) const { return HasLine(texts, part); }

    std::vector<std::string> texts;
};

// A connection registered on a fresh server, its channels shown in `shown`.
class ScriptServerTest : public ScriptTest {
protected:
    // The base class goes first because it resets the engine and the recorded program. The hook
    // has to be in place before a test joins a channel, since it gives each new channel the one
    // shared view.
    void SetUp() override
    {
        ScriptTest::SetUp();
        ASSERT_TRUE(server.Start());
        windows.channelMade = [this](ChannelModel& channel) { channel.SetView(&shown); };
    }

    // Returns once registration was waited for, with the connection as the program's only server,
    // so that FindServer() can find it. The window host is set before connecting.
    ServerConnection& Connect(std::string nick)
    {
        ConnectionTimings timings;
        timings.throttleMs = 20;
        ServerConnection& connection = rig.Make(Settings("127.0.0.1", server.Port(), {std::move(nick)}), timings);
        connection.Windows().SetHost(&windows);
        connection.Connect();
        EXPECT_TRUE(rig.WaitRegistered());
        Program().servers = {&connection};
        return connection;
    }

    NgircdServer server;
    ConnectionRig rig;
    HeadlessWindowHost windows;
    ShownLines shown;
};

TEST_F(ScriptServerTest, HandlersVetoMessagesAndRunCommandsOnARealServer)
{
    ServerConnection& connection = Connect("scripted");
    // The script's cmd() call names no server; this is the connection that ActiveServer() reports.
    Program().activeServer = &connection;

    // Returning 0 hides the message and 1 lets it through. The comparison with === matters,
    // because strpos() gives 0 for a match at the very start. "the secret plan" matches at 4 and
    // is hidden.
    Run(R"(function text($window, $mask, $text) { return strpos($text, 'secret') === false ? 1 : 0; }
           RegisterEvent('text', SE_TEXT);
           function joined($window, $mask) { cmd('MSG ' . $window->getName() . ' hi ' . $mask->getNick()); }
           RegisterEvent('joined', SE_JOIN);)");
    connection.ExecuteCommand(nullptr, "JOIN #t");
    // The channel lookup is tested first because it yields null until the join has created the
    // model.
    ASSERT_TRUE(WaitUntil([&] { return windows.Channel("#t") && windows.Channel("#t")->NamesDone(); }, 10000));

    RawIrcClient other;
    ASSERT_TRUE(other.Connect(server.Port()));
    ASSERT_TRUE(other.Register("other"));
    other.Send("JOIN #t");
    std::vector<std::string> seen;
    // The handler builds "MSG #t hi other" from the window's name and the joining nick, and the
    // other client gets it as this line.
    EXPECT_TRUE(SeesWhileLooping(other, "PRIVMSG #t :hi other", seen)) << testing::PrintToString(seen);

    // The hidden message is sent first. Once "plain words" is shown, the earlier line has been
    // handled too, so its absence is a real result and not a matter of timing.
    other.Send("PRIVMSG #t :the secret plan");
    other.Send("PRIVMSG #t :plain words");
    EXPECT_TRUE(WaitUntil([&] { return shown.Shows("plain words"); }, 10000));
    EXPECT_FALSE(shown.Shows("secret"));
}

TEST_F(ScriptServerTest, ADialogInAHandlerDoesNotStopItsConnection)
{
    ServerConnection& connection = Connect("dialoguer");
    connection.ExecuteCommand(nullptr, "JOIN #d");
    ASSERT_TRUE(WaitUntil([&] { return windows.Channel("#d") && windows.Channel("#d")->NamesDone(); }, 10000));

    RawIrcClient other;
    ASSERT_TRUE(other.SignOn(server.Port(), "other"));
    ASSERT_TRUE(other.Join("#d"));
    Run(R"(function text($window, $mask, $text) { if ($text == 'ask') MessageDlg('Sure?'); return 1; }
           RegisterEvent('text', SE_TEXT);)");

    // The dialog's nested loop: the PING is answered and the later lines
    // are shown while it is open.
    std::vector<std::string> seen;
    bool answered = false;
    bool shownMeanwhile = false;
    // Runs inside ShowDialog(), with the handler still waiting for its result. The outcomes are
    // kept in flags and checked after the dialog has closed.
    Program().onDialog = [&] {
        answered = SeesWhileLooping(other, "PING 4711", seen);
        shownMeanwhile = WaitUntil([&] { return shown.Shows("second"); }, 10000);
    };
    other.Send("PRIVMSG #d :ask");
    // A CTCP request to the nick, whose reply carries the same "PING 4711" back. The hex escape
    // ends before the P because P is no hex digit.
    other.Send("PRIVMSG dialoguer :\x01PING 4711\x01");
    other.Send("PRIVMSG #d :first");
    other.Send("PRIVMSG #d :second");
    // "ask" is shown only after its handler has returned, so both flags are final by then.
    ASSERT_TRUE(WaitUntil([&] { return !Program().dialogs.empty() && shown.Shows("ask"); }, 10000));
    EXPECT_TRUE(answered) << testing::PrintToString(seen);
    EXPECT_TRUE(shownMeanwhile);

    // The outer pass went on after its own line, handling none twice.
    other.Send("PRIVMSG #d :third");
    ASSERT_TRUE(WaitUntil([&] { return shown.Shows("third"); }, 10000));
    // Gives a line that was wrongly handled a second time the chance to appear before the exact
    // comparison.
    RunEventLoopFor(200);
    std::vector<std::string> texts;
    std::copy_if(shown.texts.begin(), shown.texts.end(), std::back_inserter(texts), [](const std::string& text) {
        return text == "ask" || text == "first" || text == "second" || text == "third";
    });
    // "ask" arrived first but comes third: its handler sat in the dialog until "second" was shown.
    // A line handled twice would appear here twice.
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "ask", "third"}));
    EXPECT_EQ(Program().dialogs.size(), 1u);
}

TEST_F(ScriptServerTest, AnotherScriptsFatalErrorDuringADialogEndsOnlyThatScript)
{
    ServerConnection& connection = Connect("asker");
    connection.ExecuteCommand(nullptr, "JOIN #f");
    ASSERT_TRUE(WaitUntil([&] { return windows.Channel("#f") && windows.Channel("#f")->NamesDone(); }, 10000));

    RawIrcClient other;
    ASSERT_TRUE(other.SignOn(server.Port(), "other"));
    ASSERT_TRUE(other.Join("#f"));
    // "asked" is printed after the dialog, so it appears only if that handler survives the other's
    // fatal error. The text "die" opens no dialog, so the dialogs do not nest.
    Run(R"(function asks($window, $mask, $text) { if ($text == 'ask') { MessageDlg('Sure?'); echo "asked\n"; } return 1; }
           RegisterEvent('asks', SE_TEXT);
           function dies($window, $mask, $text) { if ($text == 'die') trigger_error('died', E_USER_ERROR); return 1; }
           RegisterEvent('dies', SE_TEXT);)");
    bool died = false;
    Program().onDialog = [&] {
        other.Send("PRIVMSG #f :die");
        died = WaitUntil([&] { return HasLine(Program().lines, "Fatal error: died"); }, 10000);
    };
    Program().lines.clear();
    other.Send("PRIVMSG #f :ask");
    // The message is shown once its handlers are through, so the echo after the dialog has run by
    // now.
    ASSERT_TRUE(WaitUntil([&] { return shown.Shows("ask"); }, 10000));
    Bridge().FlushScriptOutput();
    EXPECT_TRUE(died) << testing::PrintToString(Program().lines);
    EXPECT_TRUE(HasLine(Program().lines, "asked")) << testing::PrintToString(Program().lines);

    // Both handlers run for the next line.
    Program().lines.clear();
    // With the list cleared, only a new fatal error ends this wait, which shows that the handler
    // stayed registered after its first one.
    other.Send("PRIVMSG #f :die");
    EXPECT_TRUE(WaitUntil([&] { return HasLine(Program().lines, "Fatal error: died"); }, 10000));
}

}  // namespace
