// Handlers against a real server: a veto that hides a message, and a
// command run from a handler that another client receives.
#include "session/ChannelModel.h"
#include "session/ChannelView.h"
#include "session/HeadlessWindowHost.h"
#include "tests/scripting/ScriptTestSupport.h"
#include "tests/session/ConnectionTestSupport.h"
#include "tests/support/RawIrcWatch.h"

namespace {

class ShownLines : public ChannelView {
public:
    void AddMessage(std::optional<std::string_view>, std::string_view text, TIRCEvent, bool) override
    {
        texts.emplace_back(text);
    }
    bool Shows(std::string_view part) const { return HasLine(texts, part); }

    std::vector<std::string> texts;
};

TEST_F(ScriptTest, HandlersVetoMessagesAndRunCommandsOnARealServer)
{
    NgircdServer server;
    ASSERT_TRUE(server.Start());
    ConnectionRig rig;
    HeadlessWindowHost windows;
    ShownLines shown;
    windows.channelMade = [&shown](ChannelModel& channel) { channel.SetView(&shown); };
    ConnectionTimings timings;
    timings.throttleMs = 20;
    ServerConnection& connection = rig.Make(Settings("127.0.0.1", server.Port(), {"scripted"}), timings);
    connection.SetWindowHost(&windows);
    connection.Connect();
    ASSERT_TRUE(rig.WaitRegistered());
    Program().servers = {&connection};
    Program().activeServer = &connection;

    Run(R"(function text($window, $mask, $text) { return strpos($text, 'secret') === false ? 1 : 0; }
           RegisterEvent('text', SE_TEXT);
           function joined($window, $mask) { cmd('MSG ' . $window->getName() . ' hi ' . $mask->getNick()); }
           RegisterEvent('joined', SE_JOIN);)");
    connection.ExecuteCommand(nullptr, "JOIN #t");
    ASSERT_TRUE(WaitUntil([&] { return windows.Channel("#t") && windows.Channel("#t")->NamesDone(); }, 10000));

    RawIrcClient other;
    ASSERT_TRUE(other.Connect(server.Port()));
    ASSERT_TRUE(other.Register("other"));
    other.Send("JOIN #t");
    std::vector<std::string> seen;
    EXPECT_TRUE(SeesWhileLooping(other, "PRIVMSG #t :hi other", seen)) << testing::PrintToString(seen);

    other.Send("PRIVMSG #t :the secret plan");
    other.Send("PRIVMSG #t :plain words");
    EXPECT_TRUE(WaitUntil([&] { return shown.Shows("plain words"); }, 10000));
    EXPECT_FALSE(shown.Shows("secret"));
}

}  // namespace
