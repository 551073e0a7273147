// Raising events: the arguments each id passes, the veto rule, handlers
// that change the list while it is walked, handlers that fail, and a fatal
// error deep inside a handler.
#include "dcc/DCCMgr.h"
#include "dcc/DCCTransfer.h"
#include "irc/HostMask.h"
#include "session/ConnectionContext.h"
#include "session/seams/ScriptEvaluator.h"
#include "session/targets/ConnectionWindows.h"
#include "tests/scripting/ScriptWindowsRig.h"

#include <QTemporaryDir>

#include <fstream>
#include <map>

namespace {

using Lines = std::vector<std::string>;

// Prints the classes of its arguments (strings quoted), one line per call.
constexpr std::string_view kRecorder = R"(
    function record(...$args) {
        echo implode(',', array_map(function ($v) {
            return is_object($v) ? get_class($v) : (is_string($v) ? "'$v'" : gettype($v));
        }, $args)), "\n";
        return 1;
    })";

// Registers script handlers, raises events from C++ and checks the result and the lines printed.
// Tests with several cases call SetUp() again for each one, which must give a fresh script state:
// the cases define functions of the same names, and PHP refuses to declare a function twice.
class ScriptEventsTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Program().servers = {&windows.connection};
    }

    // Built once per test and not by SetUp(), so the cases of one test share the same windows.
    ScriptWindowsRig windows;
    const HostMask sender{"nick", "user", "host.example"};
};

TEST_F(ScriptEventsTest, EveryIdPassesTheArgumentsOfItsRow)
{
    // These pieces are spelled the way the recorder prints them: a class name for an object,
    // quotes around a string, and NULL from gettype() for the missing transfer.
    const std::string window = "Channel";
    const std::string mask = "HostMask";
    const std::string text = "'one'";
    const std::string two = "'one','two'";
    const std::string transfer = "NULL";
    // Gives the arguments expected for each id. A nick change passes the window and both strings
    // but no mask, a kick passes the mask as well, and a join passes no text.
    const std::map<int, std::string> expected = {
        {SE_ACTION, window + "," + mask + "," + text},
        {SE_ACTIVE, window},
        {SE_APPACTIVE, ""},
        {3, ""},
        {SE_BAN, window + "," + mask + "," + text},
        {SE_CHAT, window + "," + text},
        {SE_CLOSE, window},
        {SE_CONNECT, window},
        {SE_CONNECTFAIL, window + "," + text},
        {SE_CTCP, window + "," + mask + "," + text},
        {SE_CTCPREPLY, window + "," + mask + "," + text},
        {SE_DCC, window + "," + mask + "," + text},
        {SE_DEOP, window + "," + mask + "," + text},
        {SE_DEVOICE, window + "," + mask + "," + text},
        {SE_DISCONNECT, window + "," + text},
        {SE_ERROR, window + "," + text},
        {SE_EXIT, ""},
        {SE_FILERCVD, transfer},
        {SE_FILESENT, transfer},
        {SE_GETFAIL, transfer},
        {SE_INPUT, window + "," + text},
        {SE_INVITE, window + "," + mask + "," + text},
        {SE_JOIN, window + "," + mask},
        {SE_KICK, window + "," + mask + "," + two},
        {SE_LOGON, window},
        {SE_MODE, window + "," + mask + "," + text},
        {SE_NICK, window + "," + two},
        {SE_NOTICE, window + "," + mask + "," + text},
        {SE_NOTIFY, window + "," + two},
        {SE_OP, window + "," + mask + "," + text},
        {SE_OPEN, window},
        {SE_PART, window + "," + mask},
        {SE_PING, window + "," + text},
        {SE_PONG, window + "," + text},
        {SE_QUIT, window + "," + mask},
        {SE_RAW, window + "," + text},
        {SE_SENDFAIL, transfer},
        {SE_SIGNAL, ""},
        {SE_SNOTICE, window + "," + text},
        {SE_TEXT, window + "," + mask + "," + text},
        {SE_TOPIC, window + "," + mask + "," + text},
        {SE_UNBAN, window + "," + mask + "," + text},
        {SE_USERMODE, window + "," + text},
        {SE_VOICE, window + "," + mask + "," + text},
        {SE_WALLOPS, window + "," + mask + "," + text},
        {45, window + "," + mask + "," + text},
        {46, window + "," + mask + "," + text},
    };
    // Map keys are unique, so equal sizes mean that a newly added id fails here until it gets a
    // row.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kScriptEventCount));
    // The bound 46 is written out and has to grow together with the table.
    Run(std::string(kRecorder) + "for ($id = 0; $id <= 46; ++$id) RegisterEvent('record', $id);");

    // One full set of arguments serves all the ids, so what the recorder prints shows which of
    // them each id picks. The null transfer is what makes the transfer rows read NULL.
    const ScriptEventArgs args{static_cast<ChannelTarget*>(windows.channel.data()), &sender, {"one", "two"}, nullptr};
    for (const auto& [id, shown] : expected) {
        Program().lines.clear();
        EXPECT_EQ(FireScriptEvent(static_cast<ScriptEventId>(id), args), 1) << id;
        // For ids without arguments this expects one empty line, since the recorder still prints
        // its line break. That differs from no line at all, which would mean that no handler ran.
        EXPECT_EQ(Program().lines, Lines{shown}) << id;
    }
    // Above the table there is nothing to call.
    Program().lines.clear();
    // Id 47 gives the same 1 as an event without handlers, so the caller carries on as usual.
    EXPECT_EQ(FireScriptEvent(static_cast<ScriptEventId>(kScriptEventCount), args), 1);
    EXPECT_EQ(Program().lines, Lines{});
}

TEST_F(ScriptEventsTest, TransferEventsPassTheTransfer)
{
    // Declared before the manager and the transfer, so the folder and its file are removed after
    // both are gone.
    QTemporaryDir folder;
    const std::string path = folder.filePath("notes.txt").toStdString();
    // The temporary stream closes at the end of this statement, so all five bytes are in the file
    // before the transfer is built on it; they are the size 5 expected below.
    std::ofstream(path) << "12345";
    TDCCMgr manager(DCCServices{&windows.rig.dispatcher, {}, {}, 200});
    TDCCTransfer transfer(manager, "irc.test", "bob", path);

    Run(R"(function done($t) { echo get_class($t), '|', $t->getNick(), '|', $t->getServer(), '|',
                                   $t->getFile(), '|', $t->getSize(), "\n"; return 1; }
           foreach ([SE_FILERCVD, SE_FILESENT, SE_GETFAIL, SE_SENDFAIL] as $id) RegisterEvent('done', $id);)");
    for (ScriptEventId id : {SE_FILERCVD, SE_FILESENT, SE_GETFAIL, SE_SENDFAIL}) {
        Program().lines.clear();
        EXPECT_EQ(FireScriptEvent(id, transfer), 1);
        EXPECT_EQ(Program().lines, Lines{"DCCTransfer|bob|irc.test|" + path + "|5"}) << id;
    }
}

TEST_F(ScriptEventsTest, WindowsBecomeTheirObjectsAndTheSenderAHostMask)
{
    // The first handler names the class and then asks the object for its own identity, so a
    // wrapper of the right class around the wrong window fails too.
    Run(R"(function active($w) {
               echo is_null($w) ? 'null' : get_class($w), ' ',
                    $w instanceof Server ? $w->getHost() : ($w instanceof Channel ? $w->getName()
                        . '@' . $w->getServer()->getHost() : ($w instanceof Query ? $w->getNick() : '-')), "\n";
               return 1; }
           function text($w, $m, $t) { echo $m->getNick(), '|', $m->getUser(), '|', $m->getHost(), '|', $m->get(), "\n"; }
           RegisterEvent('active', SE_ACTIVE); RegisterEvent('text', SE_TEXT);)");
    // The last two cases differ in C++, an empty window and a typed null pointer, but both must
    // reach the script as null and not as an object without a window.
    const std::pair<ScriptWindow, std::string> cases[] = {
        {&windows.connection, "Server irc.test"},
        {static_cast<ChannelTarget*>(windows.channel.data()), "Channel #c@irc.test"},
        {static_cast<QueryTarget*>(windows.query.data()), "Query bob"},
        {ScriptWindow{}, "null -"},
        {static_cast<ChannelTarget*>(nullptr), "null -"},
    };
    for (const auto& [window, shown] : cases) {
        Program().lines.clear();
        FireScriptEvent(SE_ACTIVE, window);
        EXPECT_EQ(Program().lines, Lines{shown});
    }
    Program().lines.clear();
    FireScriptEvent(SE_TEXT, &windows.connection, sender, "hello");
    EXPECT_EQ(Program().lines, Lines{"nick|user|host.example|nick!user@host.example"});
}

TEST_F(ScriptEventsTest, AZeroStopsTheRemainingHandlersAndIsTheResult)
{
    // 1 means "go on", so an event nobody handles never counts as stopped.
    EXPECT_EQ(FireScriptEvent(SE_TEXT, &windows.connection, sender, "x"), 1) << "no handler";
    struct Case {
        const char* first;
        int result;
        Lines called;
    };
    // The return value is judged as a number: null and false become 0 and end the pass, while '2'
    // becomes 2 and lets the second handler run. The result is then that of the last handler
    // called, here 7.
    const Case cases[] = {
        {"return 0;", 0, {"first"}},
        {"", 0, {"first"}},  // no return: null, which is 0
        {"return false;", 0, {"first"}},
        {"return 1;", 7, {"first", "second"}},
        {"return '2';", 7, {"first", "second"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Run(std::string("function first() { echo \"first\\n\"; ") + c.first
            + " } function second() { echo \"second\\n\"; return 7; }"
              " RegisterEvent('first', SE_TEXT); RegisterEvent('second', SE_TEXT);");
        EXPECT_EQ(FireScriptEvent(SE_TEXT, &windows.connection, sender, "x"), c.result) << c.first;
        EXPECT_EQ(Program().lines, c.called) << c.first;
    }
}

TEST_F(ScriptEventsTest, RemovingAnEntryDuringAPassShiftsTheOnesBehindIt)
{
    struct Case {
        const char* removed;  // by the first handler, in its first call
        Lines firstPass;
        Lines secondPass;
    };
    // In the first case the list is a, b, c with the cursor at 0. Removing a leaves b, c, and the
    // cursor moves on to 1, which is c; the next pass starts at b. Removing b leaves a, c, so c is
    // next in both passes.
    const Case cases[] = {
        {"$a", {"a", "c"}, {"b", "c"}},  // its own entry: b moves under the cursor and is skipped
        {"$b", {"a", "c"}, {"a", "c"}},
    };
    for (const Case& c : cases) {
        SetUp();
        // The flag limits the removal to the first call; otherwise the second pass would try to
        // remove an entry that is already gone. All three handlers return 1, so a missing line
        // comes from the shifted list and not from a veto.
        Run(R"(
            $done = false;
            function a() { global $done, $a, $b; echo "a\n"; if (!$done) { $done = true; RemoveEvent()" + std::string(c.removed) + R"(, SE_TEXT); } return 1; }
            function b() { echo "b\n"; return 1; }
            function c() { echo "c\n"; return 1; }
            $a = RegisterEvent('a', SE_TEXT); $b = RegisterEvent('b', SE_TEXT); RegisterEvent('c', SE_TEXT);)");
        FireScriptEvent(SE_TEXT, &windows.connection, sender, "x");
        EXPECT_EQ(Program().lines, c.firstPass) << c.removed;
        Program().lines.clear();
        FireScriptEvent(SE_TEXT, &windows.connection, sender, "x");
        EXPECT_EQ(Program().lines, c.secondPass) << c.removed;
    }
}

TEST_F(ScriptEventsTest, AnEventIsHandledWhileAHandlerIsRegistered)
{
    EXPECT_FALSE(ScriptEventHandled(SE_QUIT));
    Run(R"($quit = RegisterEvent(function () { return 1; }, SE_QUIT);)");
    EXPECT_TRUE(ScriptEventHandled(SE_QUIT));
    // The answer is kept per id: a handler for quitting says nothing about parting.
    EXPECT_FALSE(ScriptEventHandled(SE_PART));
    // The handle is still in the global $quit, since globals last from one Run call to the next.
    Run("RemoveEvent($quit, SE_QUIT);");
    EXPECT_FALSE(ScriptEventHandled(SE_QUIT));
}

TEST_F(ScriptEventsTest, AFailingHandlerCountsOneAndTheNextRuns)
{
    struct Case {
        const char* handler;
        const char* shown;
    };
    // Covers a thrown exception, an error raised by the engine and a call that never starts. The
    // last handler wants four arguments while the event passes three, so its "return 0" is never
    // reached and cannot veto.
    const Case cases[] = {
        {"function failing() { throw new Exception('thrown here'); }", "Uncaught Exception: thrown here"},
        {"function failing() { missing_function(); }", "Call to undefined function missing_function()"},
        {"function failing($a, $b, $c, $d) { return 0; }", "Too few arguments to function failing()"},
    };
    for (const Case& c : cases) {
        SetUp();
        Run(std::string(c.handler) + R"(
            function following() { echo "next\n"; return 1; }
            RegisterEvent('failing', SE_TEXT); RegisterEvent('following', SE_TEXT);)");
        EXPECT_EQ(FireScriptEvent(SE_TEXT, &windows.connection, sender, "x"), 1) << c.handler;
        // The error text has to be flushed into the program's lines before they are searched.
        Bridge().FlushScriptOutput();
        EXPECT_TRUE(HasLine(Program().lines, c.shown)) << testing::PrintToString(Program().lines);
        // The error must be shown before the next handler's output, so "next" comes last.
        EXPECT_EQ(Program().lines.back(), "next");
    }
}

// A method of a class is callable from inside the class when it registers,
// and no longer from where the event runs it.
TEST_F(ScriptEventsTest, AHandlerThatCannotBeCalledIsSkippedWithOne)
{
    // The hidden method would return 0 if it ran, which would change the result and keep the
    // following handler from printing.
    Run(R"(class Keeper {
               private function hidden() { echo "hidden ran\n"; return 0; }
               public function register() { return RegisterEvent([$this, 'hidden'], SE_TEXT); } }
           $keeper = new Keeper(); $keeper->register();
           function following() { echo "next\n"; return 1; } RegisterEvent('following', SE_TEXT);)");
    EXPECT_EQ(FireScriptEvent(SE_TEXT, &windows.connection, sender, "x"), 1);
    EXPECT_EQ(Program().lines, Lines{"next"});
}

// The handler's last reference goes after its call, outside any script.
TEST_F(ScriptEventsTest, AHandlerWhoseReleaseThrowsLeavesTheProgramRunning)
{
    // The closure holds the one lasting reference to the Loud object, and the event list holds the
    // closure. The handler removes its own entry while it runs, so the object is destroyed when
    // the call lets go of the closure.
    Run(R"(class Loud { function __destruct() { throw new Exception('from a destructor'); } }
           function make() { $loud = new Loud(); return function () use ($loud) {
               global $self; RemoveEvent($self, SE_TEXT); echo "ran\n"; return 1; }; }
           $self = RegisterEvent(make(), SE_TEXT);)");
    // The destructor's exception must not alter the result, which stays the 1 the handler
    // returned.
    EXPECT_EQ(FireScriptEvent(SE_TEXT, &windows.connection, sender, "x"), 1);
    Bridge().FlushScriptOutput();
    EXPECT_EQ(Program().lines.front(), "ran");
    EXPECT_TRUE(HasLine(Program().lines, "Uncaught Exception: from a destructor"));
    // An exception left pending in the engine would disturb this next script.
    EXPECT_EQ(Run("echo \"usable\\n\";"), Lines{"usable"});
}

// Counts its destruction: the C++ frames between a script and a nested
// handler must unwind normally.
struct Guard {
    // Keeps a reference, so the counter must outlive the guard.
    explicit Guard(int& destroyed) : destroyed_(destroyed) {}
    ~Guard() { ++destroyed_; }
    int& destroyed_;
};

// Raises an event from inside window creation, which puts C++ frames between the script that asked
// for the query and the handler that fails.
class GuardingHost : public WindowHost {
public:
    explicit GuardingHost(int& destroyed) : destroyed_(destroyed) {}
    ChannelTarget* CreateChannel(ConnectionContext&, std::string_view) override { return nullptr; }
    // The guard comes first, so it is on the stack while the handler runs. The session is stored
    // before the event is raised because the handler receives a pointer to it. The host keeps
    // ownership, and a later call replaces the earlier session.
    QueryTarget* CreateQuery(ConnectionContext& connection, std::string_view nick) override
    {
        const Guard guard(destroyed_);
        query_ = std::make_unique<QuerySession>(connection, nick);
        FireScriptEvent(SE_OPEN, static_cast<QueryTarget*>(query_.get()));
        return query_.get();
    }

private:
    int& destroyed_;
    std::unique_ptr<QuerySession> query_;
};

// A script runs a command, the command runs script code again, and that inner code hits a fatal
// error. The outer script must end too, the C++ frames between them must unwind, and the engine
// must stay usable.
TEST_F(ScriptEventsTest, AFatalErrorInANestedHandlerEndsTheScriptThatCalledIn)
{
    int destroyed = 0;
    GuardingHost host(destroyed);
    windows.connection.Windows().SetHost(&host);
    // Gives the /CALL route its own guard. Each command below thus passes through a single guard,
    // either this one or the one in the host.
    InstallScriptEvaluator([&destroyed](std::string_view code) {
        const Guard guard(destroyed);
        Bridge().EvalScript(code);
    });

    // Through an event raised inside the command, and through /CALL; from a
    // handler and from console code.
    const std::pair<const char*, const char*> commands[] = {
        {"QUERY carol", "QUERY dave"},
        {"CALL eval('function dup() {}'); eval('function dup() {}');",
         "CALL eval('function dup() {}'); eval('function dup() {}');"},
    };
    for (const auto& [fromHandler, fromConsole] : commands) {
        SetUp();
        // cmd() needs an active server to run its command in.
        Program().activeServer = &windows.connection;
        destroyed = 0;
        // The command text holds single quotes of its own and is placed inside a single-quoted
        // script string, so it has to be escaped.
        Run(std::string(R"(
            function opened($w) { eval('function dup() {}'); eval('function dup() {}'); echo "not here\n"; }
            RegisterEvent('opened', SE_OPEN);
            function text() { echo "before\n"; cmd(')") + EscapeForScript(fromHandler) + R"('); echo "after\n"; return 0; }
            RegisterEvent('text', SE_TEXT);)");
        // The handler would return 0 at its end but never gets there, so it counts as a failed
        // handler, with 1.
        EXPECT_EQ(FireScriptEvent(SE_TEXT, &windows.connection, sender, "x"), 1) << fromHandler;
        Bridge().FlushScriptOutput();
        EXPECT_EQ(Program().lines.front(), "before") << fromHandler;
        EXPECT_TRUE(HasLine(Program().lines, "Cannot redeclare dup()")) << fromHandler;
        EXPECT_FALSE(HasLine(Program().lines, "after")) << fromHandler;
        EXPECT_FALSE(HasLine(Program().lines, "not here")) << fromHandler;
        // A jump straight out of the engine past the C++ frames would leave this at 0.
        EXPECT_EQ(destroyed, 1) << fromHandler;
        EXPECT_EQ(Run("echo \"usable\\n\";"), Lines{"usable"}) << fromHandler;

        // The same error again, now with plain script code outermost. The SE_OPEN handler
        // registered above is still in place, and QUERY dave relies on it.
        destroyed = 0;
        const Lines lines = Run(std::string("echo \"outer\\n\"; cmd('") + EscapeForScript(fromConsole)
                                + "'); echo \"outer after\\n\";");
        EXPECT_TRUE(HasLine(lines, "Cannot redeclare dup()")) << fromConsole;
        EXPECT_FALSE(HasLine(lines, "outer after")) << fromConsole;
        EXPECT_EQ(destroyed, 1) << fromConsole;
        EXPECT_EQ(Run("echo \"usable\\n\";"), Lines{"usable"}) << fromConsole;
    }
    // The evaluator above refers to a local counter, so it has to be replaced before the test
    // returns. The checks in the loop are expectations, not assertions, and so cannot leave early
    // and skip this.
    InstallScriptEvaluator([](std::string_view code) { Bridge().EvalScript(code); });
    // The host is a local object as well, and the connection must not keep a pointer to it.
    windows.connection.Windows().SetHost(nullptr);
}

}  // namespace
