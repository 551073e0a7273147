// The eight functions and the classes as scripts use them.
#include "irc/HostMask.h"
#include "session/SendQueue.h"
#include "session/targets/ConnectionWindows.h"
#include "settings/VersionInfo.h"
#include "tests/scripting/ScriptWindowsRig.h"
#include "tests/support/BoundedWait.h"

namespace {

using Lines = std::vector<std::string>;

// Runs scripts against a rig with one server, one channel and one query window. The tests read
// back two things: the lines a script echoes and the commands it leaves in the connection's send
// queue.
class ScriptClassesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The script objects depend on this list: once a test below clears it, getServer() gives
        // NULL and cmd() on a kept server object throws.
        Program().servers = {&windows.connection};
        // Sent() compares the whole queue, so anything queued while the rig was built has to go
        // first.
        windows.connection.ClearSendQueue();
    }

    std::vector<std::string> Sent() const { return windows.connection.Queue().Lines(); }

    ScriptWindowsRig windows;
};

// Both lists are compared in order, so a constant that moves fails as surely as one whose value
// changes.
TEST_F(ScriptClassesTest, ConstantsAreTheModulesInTheirOrder)
{
    Lines expected;
    // An id with an empty constant name adds no line, so the listed numbers may skip but still
    // rise with the id.
    for (int id = 0; id < kScriptEventCount; ++id)
        if (!ScriptEventConstant(id).empty())
            expected.push_back(std::string(ScriptEventConstant(id)) + "=" + std::to_string(id));
    // These follow their order in the module, not their value: mbHelp=1024 stands between
    // mbCancel=8 and mbAbort=16.
    for (const char* constant :
         {"mrNone=0", "mrOk=1", "mrCancel=2", "mrAbort=3", "mrRetry=4", "mrIgnore=5", "mrYes=6", "mrNo=7", "mrAll=8",
          "mtWarning=0", "mtError=1", "mtInformation=2", "mtConfirmation=3", "mtCustom=4", "mbYes=1", "mbNo=2",
          "mbOK=4", "mbCancel=8", "mbHelp=1024", "mbAbort=16", "mbRetry=32", "mbIgnore=64", "mbAll=128",
          "MASK_NICK_USER_HOST=0", "MASK_NICK_USER_TLD=1", "MASK_USER_HOST=2", "MASK_USER_TLD=3", "MASK_HOST=4",
          "MASK_TLD=5"})
        expected.emplace_back(constant);
    EXPECT_EQ(Run(R"(foreach (get_defined_constants(true)['Basic Velko functions'] as $name => $value)
                         echo "$name=$value\n";)"),
              expected);
    // PHP constants are case-sensitive, so the lower-case spelling must stay undefined.
    EXPECT_TRUE(HasLine(Run("echo se_join;"), "Undefined constant \"se_join\""));
    // PHP lists classes in order of declaration, so the last six are the module's as long as no
    // script in this test declares one of its own first.
    EXPECT_EQ(Run("echo implode(' ', array_slice(get_declared_classes(), -6)), \"\\n\";"),
              Lines{"User HostMask Server Channel Query DCCTransfer"});
}

// Goes through three states in turn: no active server, a server without a channel, and both. The
// last one fills in the channel name that the command leaves out.
TEST_F(ScriptClassesTest, CmdRunsInTheActiveServerWithTheActiveChannel)
{
    Run("cmd('TOPIC nobody');");
    EXPECT_EQ(Sent(), Lines{}) << "no active server window";

    Program().activeServer = &windows.connection;
    Run("cmd('TOPIC from the server');");
    // The message shows that the command did reach the server window and failed there for want of
    // a channel.
    EXPECT_TRUE(windows.rig.sink.Printed("Not in a channel!"));
    Program().activeChannel = windows.channel;
    Run("cmd('TOPIC the new topic');");
    EXPECT_EQ(Sent(), Lines{"TOPIC #c :the new topic"});
}

TEST_F(ScriptClassesTest, DisplayVersionAndMessageDialogsReachTheProgram)
{
    // The answer given to every dialog; the two echoed calls print 6 and 6 with nothing between
    // them, hence "66" below.
    Program().dialogResult = 6;
    EXPECT_EQ(Run(R"(DisplayOnActiveWin("shown"); echo GetVersion(), "\n";
                     echo MessageDlg('default'), MessageDlg('asked', mtConfirmation, mbYes | mbNo | mbAll), "\n";
                     ShowMessage('plain'); MessageDlg('byte', 256 + mtError, 0);)"),
              (Lines{TheVersionInfo().GetVersionText(), "66"}));
    EXPECT_EQ(Program().printed, Lines{"shown"});
    // An assertion, because the checks below index all four entries.
    ASSERT_EQ(Program().dialogs.size(), 4u);
    const auto& d = Program().dialogs;
    EXPECT_EQ(d[0].text, "default");
    // With the type and buttons left out, MessageDlg uses 2 (mtInformation) and 4 (mbOK).
    EXPECT_EQ(d[0].type, std::optional<std::uint8_t>(2));
    EXPECT_EQ(d[0].buttons, 4u);
    EXPECT_EQ(d[1].type, std::optional<std::uint8_t>(3));
    EXPECT_EQ(d[1].buttons, 1u | 2u | 128u);
    EXPECT_EQ(d[2].text, "plain");
    // ShowMessage passes no type at all, which differs from passing the default one, yet it still
    // asks for the OK button.
    EXPECT_EQ(d[2].type, std::nullopt);
    EXPECT_EQ(d[2].buttons, 4u);
    // The type is cut to one byte: 256 + 1 is 257, whose low byte is 1 (mtError). A button mask of
    // 0 is passed on unchanged.
    EXPECT_EQ(d[3].type, std::optional<std::uint8_t>(1));
    EXPECT_EQ(d[3].buttons, 0u);
}

TEST_F(ScriptClassesTest, GetCurrentChannelIsTheActiveChannelOnly)
{
    // The rig already has a channel window here, but an open window does not count until it is the
    // active one.
    EXPECT_EQ(Run("var_dump(GetCurrentChannel());"), Lines{"NULL"});
    Program().activeChannel = windows.channel;
    EXPECT_EQ(Run("$c = GetCurrentChannel(); echo $c->getName(), ' ', $c->getServer()->getHost(), \"\\n\";"),
              Lines{"#c irc.test"});
}

TEST_F(ScriptClassesTest, ABadEventOrHandlerEndsTheScript)
{
    struct Case {
        const char* code;
        const char* shown;
    };
    // 47 is the first id past the table, whose last is 46; -1 and 50 lie outside it as well.
    const Case cases[] = {
        {"RegisterEvent('strlen', 47);", "Uncaught Error: 47 is not a valid event for RegisterEvent"},
        {"RegisterEvent('strlen', -1);", "Uncaught Error: -1 is not a valid event for RegisterEvent"},
        {"RemoveEvent(1, 50);", "Uncaught Error: 50 is not a valid event for RemoveEvent"},
        {"RegisterEvent('no_such_function', SE_TEXT);", "Uncaught Error: Invalid callback passed to RegisterEvent"},
        {"RegisterEvent('strlen');", "Uncaught ArgumentCountError: RegisterEvent() expects exactly 2 arguments"},
        {"User::getNick();", "Non-static method User::getNick() cannot be called statically"},
        {"(new HostMask())->getNick(1);", "HostMask::getNick() expects exactly 0 arguments, 1 given"},
    };
    for (const Case& c : cases) {
        // The echo after the failing call shows whether the script went on; an error that merely
        // warned would let it print.
        const Lines lines = Run(std::string(c.code) + " echo \"went on\\n\";");
        EXPECT_TRUE(HasLine(lines, c.shown)) << c.code << "\n" << testing::PrintToString(lines);
        EXPECT_FALSE(HasLine(lines, "went on")) << c.code;
    }
    // The upper edge: 46 is still accepted, and the handle returned is above zero.
    EXPECT_EQ(Run("echo RegisterEvent(function () { return 1; }, 46) > 0 ? 'handle' : '-';"), Lines{"handle"});
}

TEST_F(ScriptClassesTest, HostMaskGivesItsTextsMasksAndMatches)
{
    const HostMask mask("nick", "~user", "host.sub.example.org");
    // The handler stores the mask object in a global, which lets the later Run call use it after
    // the event is over.
    Run(R"(function keep($w, $m, $t) { global $mask; $mask = $m; } RegisterEvent('keep', SE_TEXT);)");
    FireScriptEvent(SE_TEXT, &windows.connection, mask, "x");
    Lines expected;
    // The expected masks come from the C++ HostMask, so this checks that the script method agrees
    // with it, not the mask formats themselves.
    for (int form = 0; form <= 5; ++form)
        expected.push_back(mask.GetMask(form));
    // Forms 6 and -1 give empty text, while 256 wraps to form 0. The match ignores case, and
    // setNick changes what get() returns afterwards.
    expected.insert(expected.end(), {"", "", mask.GetMask(0), "match", "no match", "other!~user@host.sub.example.org"});
    EXPECT_EQ(Run(R"(for ($f = MASK_NICK_USER_HOST; $f <= MASK_TLD; ++$f) echo $mask->getMask($f), "\n";
                     echo $mask->getMask(6), "\n", $mask->getMask(-1), "\n", $mask->getMask(256), "\n";
                     echo $mask->Match('*!*@*.EXAMPLE.org') ? 'match' : 'no match', "\n";
                     echo $mask->Match('other!*@*') ? 'match' : 'no match', "\n";
                     $mask->setNick('other'); echo $mask->get(), "\n";)"),
              expected);
    EXPECT_EQ(Run("$m = new HostMask(); var_dump($m->get()); $m->setHost('h'); echo $m->getHost(), \"\\n\";"),
              (Lines{"string(0) \"\"", "h"}));
}

TEST_F(ScriptClassesTest, ChannelMethodsActOnTheChannelFoundAgain)
{
    ChannelModel& channel = *windows.channel;
    channel.AddUser("carol");
    channel.AddUser("@alice");
    channel.AddUser("+bob");
    channel.SetUserHost("alice", "a@alice.example");
    channel.SetTopic("the topic");
    channel.Data.Key = "secret";
    channel.Data.Limit = 12;
    // The flags are set in another order than getModes() shows them, which is "tlk".
    channel.Data.Modes.Set(CMODE_TOPIC | CMODE_KEY | CMODE_LIMIT);
    Program().activeChannel = &channel;

    Lines users;
    // The digits are op, owner, voice, channel admin and away, so an operator without voice ends
    // in 10000. PHP echoes false as nothing, so the script methods must return a number for the
    // zeros to appear.
    for (std::size_t i = 0; const TUser* user = channel.UserAt(i); ++i)
        users.push_back(user->Nick + "|" + user->UserHost + "|" + (user->IsOp() ? "1" : "0") + "0"
                        + (user->HasVoice() ? "1" : "0") + "00");
    // Without this, a model that lost its users would compare equal to an empty script result.
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(Run(R"(foreach (GetCurrentChannel()->getUsers() as $u)
                         echo $u->getNick(), '|', $u->getHost(), '|', $u->isOp(), $u->isOwner(), $u->hasVoice(),
                              $u->isChanAdmin(), $u->isAway(), "\n";)"),
              users);

    EXPECT_EQ(Run(R"($c = GetCurrentChannel(); echo $c->getTopic(), '|', $c->getModes(), '|', $c->getKeyword(), '|',
                         $c->getLimit(), "\n"; $c->say('hello'); $c->setTopic('new topic'); $c->part();)"),
              Lines{"the topic|tlk|secret|12"});
    const Lines sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "PRIVMSG #c :hello");
    EXPECT_EQ(sent[1], "TOPIC #c :new topic");
    // Checks just the start of the line, leaving open what follows the channel name.
    EXPECT_EQ(sent[2].rfind("PART #c", 0), 0u);
}

TEST_F(ScriptClassesTest, AClosedWindowBehindAnObjectIsAFatalError)
{
    Program().activeChannel = windows.channel;
    // The objects go into globals while their windows are open, so that the script still holds
    // them after the removal below.
    Run(R"($c = GetCurrentChannel(); function keep($w, $m, $t) { global $q; $q = $w; } RegisterEvent('keep', SE_TEXT);
           function server($w) { global $s; $s = $w; } RegisterEvent('server', SE_CONNECT);)");
    FireScriptEvent(SE_TEXT, static_cast<QueryTarget*>(windows.query.data()), HostMask("bob!b@h"), "hi");
    FireScriptEvent(SE_CONNECT, &windows.connection);
    windows.connection.Windows().RemoveChanWin(windows.channel);
    windows.connection.Windows().RemoveQueryWin(windows.query);

    struct Case {
        const char* code;
        const char* shown;
    };
    const Case cases[] = {
        {"$c->say('x');", "Uncaught Error: The window for channel #c on irc.test has been closed"},
        {"$c->getUsers();", "Uncaught Error: The window for channel #c on irc.test has been closed"},
        {"$q->say('x');", "Uncaught Error: The query with bob on irc.test has been closed"},
        {"$q->isDCC();", "Uncaught Error: The query with bob on irc.test has been closed"},
    };
    for (const Case& c : cases) {
        const Lines lines = Run(std::string(c.code) + " echo \"went on\\n\";");
        EXPECT_TRUE(HasLine(lines, c.shown)) << c.code << "\n" << testing::PrintToString(lines);
        EXPECT_FALSE(HasLine(lines, "went on")) << c.code;
    }
    // The names stay readable after closing, and the channel still finds its server because the
    // connection is still in the program's list.
    EXPECT_EQ(Run(R"(echo $c->getName(), ' ', $c->getServer()->getHost(), ' ', $q->getNick(), "\n";)"),
              Lines{"#c irc.test bob"});

    // The connection itself lives on; leaving the list is enough for scripts to treat its window
    // as closed.
    Program().servers.clear();
    EXPECT_EQ(Run("var_dump($c->getServer());"), Lines{"NULL"});
    EXPECT_TRUE(HasLine(Run("$s->cmd('QUOTE x'); echo 'went on';"),
                        "Uncaught Error: The irc.test server window has been closed!"));
    // None of the refused calls may have queued a command before it failed.
    EXPECT_EQ(Sent(), Lines{});
}

TEST_F(ScriptClassesTest, ServerAndQueryMethods)
{
    Run(R"(function keep($w, $m, $t) { global $q; $q = $w; } RegisterEvent('keep', SE_TEXT);
           function server($w) { global $s; $s = $w; } RegisterEvent('server', SE_CONNECT);)");
    FireScriptEvent(SE_TEXT, static_cast<QueryTarget*>(windows.query.data()), HostMask("bob!b@h"), "hi");
    FireScriptEvent(SE_CONNECT, &windows.connection);

    // QUOTE passes its text on as it is, and getNick() still answers after close() in the same
    // script.
    EXPECT_EQ(Run(R"(var_dump($s->cmd('QUOTE RAW line')); echo $q->getServer()->getHost(), ' ',
                     $q->isDCC() ? 'dcc' : 'no dcc', "\n"; $q->say('hello bob'); $q->close();
                     echo $q->getNick(), "\n";)"),
              (Lines{"bool(true)", "irc.test no dcc", "bob"}));
    EXPECT_EQ(Sent(), (Lines{"RAW line", "PRIVMSG bob :hello bob"}));

    // The query closes from the event loop, after the script call.
    EXPECT_NE(windows.connection.Windows().FindQueryWin("bob", false, false), nullptr);
    // The lookup after this may expect nothing only once the window object is gone, so the wait
    // has to come first.
    EXPECT_TRUE(WaitUntil([&] { return windows.query.isNull(); }));
    EXPECT_EQ(windows.connection.Windows().FindQueryWin("bob", false, false), nullptr);
}

}  // namespace
