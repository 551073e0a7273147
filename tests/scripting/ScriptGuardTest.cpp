// No script takes the program down: recursion of every kind meets the stack
// guard, an endless loop or a blocking call its budget, the memory limit a
// reload, an exit signal ends what runs; each time the console says what
// happened and the next event's handlers run.
#include "irc/HostMask.h"
#include "lists/ScriptsMgr.h"
#include "scripting/host/VelkoScriptHost.h"
#include "tests/scripting/ScriptWindowsRig.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/TempHome.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The handler of the first script misbehaves on "trigger"; the second
// script's handler only reports that it ran.
// Its shut-down function and destructor say so at each unloading.
constexpr std::string_view kReporter = R"(
function good($window, $mask, $text) { echo "good $text\n"; return 1; }
RegisterEvent('good', SE_TEXT);
register_shutdown_function(function () { echo "good shut down\n"; });
class GoodEnd { function __destruct() { echo "good destructed\n"; } }
$goodEnd = new GoodEnd;)";

// A web server on loopback that sends its header, then one byte every
// 100 ms for as long as the client stays.
class DrippingServer {
public:
    // Members are initialised in the order of their declaration, so port_ has to stand before
    // listener_: Listen() fills it in, and a later initialiser would set it back to 0.
    DrippingServer() : listener_(loopback::Listen(port_))
    {
        if (listener_ >= 0)
            thread_ = std::thread([this] { Serve(); });
    }
    // The order matters. The flag ends the sending loop, the shutdown wakes a thread that waits in
    // accept(), and the descriptor is closed only after the join, so the thread cannot call
    // accept() on a number that has been given to something else.
    ~DrippingServer()
    {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(listener_);
    }

    int Port() const { return port_; }

private:
    // Clients are served one at a time. The loop's last clause closes a client when it has left or
    // the server stops, before the next accept() overwrites the variable.
    void Serve()
    {
        for (int client; !stop_ && (client = accept(listener_, nullptr, nullptr)) >= 0; close(client)) {
            constexpr std::string_view header = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
            // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and
            // could end the whole test program; with it, send() just returns -1 and the loop ends.
            bool open = send(client, header.data(), header.size(), MSG_NOSIGNAL) > 0;
            while (open && !stop_) {
                std::this_thread::sleep_for(100ms);
                // Each byte restarts a time-out that counts from the last data received, so such a
                // time-out does not end the read. Only a limit on the call as a whole does.
                open = send(client, "x", 1, MSG_NOSIGNAL) > 0;
            }
        }
    }

    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A server on loopback that takes every connection and keeps it, never
// sending nor reading; its small buffers fill soon.
class SilentServer {
public:
    // When listening fails no thread is started, which is why the destructor asks joinable()
    // first.
    SilentServer() : listener_(loopback::Listen(port_))
    {
        if (listener_ < 0)
            return;
        // The connections it takes inherit the small buffer.
        const int small = 4096;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        thread_ = std::thread([this] {
            for (int client; (client = accept(listener_, nullptr, nullptr)) >= 0;) {
                const std::lock_guard lock(mutex_);
                // The descriptor is kept open on purpose: closing it would give the script an end
                // of file, and its read would return instead of waiting.
                clients_.push_back(client);
            }
        });
    }
    // The shutdown makes accept() fail, which is the only way out of the thread's loop. The
    // clients are closed without taking the mutex, which holds only because the thread that adds
    // to the list has been joined by then.
    ~SilentServer()
    {
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(listener_);
        for (const int client : clients_)
            close(client);
    }

    int Port() const { return port_; }

private:
    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::mutex mutex_;
    std::vector<int> clients_;
    std::thread thread_;
};

// A server on loopback whose queue of connections is full: a new one is
// never answered, so its connect waits.
class FullServer {
public:
    // The queue of a listener with a backlog of 1 holds two.
    FullServer() : listener_(loopback::Listen(port_))
    {
        // Nobody calls accept() on this listener, so the fillers keep their places in the queue
        // for as long as they stay open. They are closed only in the destructor.
        for (int& filler : fillers_)
            filler = loopback::Connect(port_);
    }
    ~FullServer()
    {
        for (const int filler : fillers_)
            close(filler);
        close(listener_);
    }

    int Port() const { return port_; }

private:
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
};

// Host-name look-ups: a name under .stall waits until the end of the test,
// the others fail at once.
std::atomic<bool> lookUpsReleased{false};
// Counts the look-ups that are waiting at the moment, so that the end of the test can tell when
// the last one has left.
std::atomic<int> stalledLookUps{0};

// Takes the parameters of getaddrinfo(). Both paths end in EAI_NONAME and the result pointer is
// never written, so no script gets an address from here.
int StallingLookup(const char* host, const char*, const addrinfo*, addrinfo**)
{
    // The host may be null, and a string_view must not be made from a null pointer, so that is
    // tested first.
    if (host && std::string_view(host).ends_with(".stall")) {
        ++stalledLookUps;
        // Nothing but the flag ends this loop, and the flag is set only after the last case. A
        // case with a .stall name can therefore finish only if the script's call is given up while
        // its look-up still waits here.
        while (!lookUpsReleased)
            std::this_thread::sleep_for(10ms);
        --stalledLookUps;
    }
    return EAI_NONAME;
}

void ReleaseStalledLookUps()
{
    lookUpsReleased = true;
    // Waits at most 500 times 10 ms, about 5 s, for the look-ups to leave. The flag goes back to
    // false only after that: reset earlier, it could catch a look-up between two of its checks and
    // hold it for good.
    for (int i = 0; i < 500 && stalledLookUps > 0; ++i)
        std::this_thread::sleep_for(10ms);
    VS_SetAddressLookup(nullptr);
    lookUpsReleased = false;
}

// Scripts ask the program for what the rows need by printing into the
// active window: "signal me" sends the exit signal (SIGUSR2 here) 200 ms
// later, "raise x" raises the text x at once, "reload" asks for a reload as
// the options dialog's OK does. A dialog raises "die".
class ScriptGuardTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Program().servers = {&windows.connection};
        Program().activeServer = &windows.connection;
        Program().onPrint = [this](std::string_view text) { Asked(text); };
        Program().onDialog = [this] { Raise("die"); };
    }
    // The signal thread is joined first, because destroying a joinable std::thread ends the
    // program. The budget is restored before the reload, so the unloading code of the scripts runs
    // under the usual one. Reloading with an empty list unloads everything while the fixture's
    // hooks and windows still exist.
    void TearDown() override
    {
        JoinSignaller();
        Bridge().SetBudget(kScriptBudget);
        Bridge().ReloadScripts(ScriptsMgr());
        ScriptTest::TearDown();
    }

    std::string Write(const std::string& name, std::string_view code) const
    {
        const std::string file = dir.Path() + "/" + name;
        std::ofstream(file, std::ios::trunc) << "<?php\n" << code;
        return file;
    }
    // Builds a new list from the stored paths at each call, so a reload that a script asks for
    // gets the same files, in the same order, as the last Load().
    ScriptsMgr Scripts() const
    {
        ScriptsMgr scripts;
        for (const std::string& file : files) {
            auto script = std::make_unique<TScript>();
            script->File = file;
            script->Enabled = true;
            scripts.Add(std::move(script));
        }
        return scripts;
    }
    // The paths are stored before the reload so that a "reload" printed while the files load
    // already finds the new list. An empty list unloads all scripts.
    void Load(const std::vector<std::string>& loaded)
    {
        files = loaded;
        Bridge().ReloadScripts(Scripts());
    }
    // Neither clears nor flushes the console lines, so it can also be called from within a running
    // handler, through the hooks, without losing what has been printed so far.
    void Raise(std::string_view text) { FireScriptEvent(SE_TEXT, &windows.connection, HostMask("n!u@h"), text); }
    // Returns only what this one event printed. The flush brings out a last line without its line
    // break, and the join makes sure that a signal asked for by the handler has been sent before
    // the next step begins.
    Lines Fire(std::string_view text)
    {
        Program().lines.clear();
        Raise(text);
        Bridge().FlushScriptOutput();
        JoinSignaller();
        return Program().lines;
    }
    // Any other text is ignored, such as the "seen" that one case of the table prints only to show
    // that printing still works.
    void Asked(std::string_view text)
    {
        if (text == "signal me") {
            // Assigning to a thread that is still joinable would end the program, so an earlier
            // one is joined first.
            JoinSignaller();
            signaller = std::thread([] {
                // The delay gives the script time to return from the print and enter its loop or
                // sleep, so that the signal meets running code.
                std::this_thread::sleep_for(200ms);
                kill(getpid(), SIGUSR2);
            });
        } else if (text.starts_with("raise ")) {
            // Cuts off the six characters of "raise ", so "raise trigger" raises "trigger". This
            // happens inside the handler that printed the text, and that nesting is what the case
            // of the 16 deep handlers builds on.
            Raise(text.substr(6));
        } else if (text == "reload") {
            Bridge().ReloadScripts(Scripts());
        }
    }
    void JoinSignaller()
    {
        if (signaller.joinable())
            signaller.join();
    }

    TempDir dir;
    ScriptWindowsRig windows;
    std::vector<std::string> files;
    std::thread signaller;
};

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(ScriptGuardTest, NoScriptTakesTheClientDown)
{
    struct Case {
        const char* name;
        const char* code;  // defines misbehave(), run by the handler on "trigger"
        Lines shown;       // parts of console lines after the trigger
        // When true, the check that "bad trigger" is absent is left out, but its presence is not
        // demanded either. A row that needs the line lists it in shown.
        bool finishes = false;  // the handler goes on after misbehave()
        // False for code that does not parse: only the error and the other script's handler are
        // checked, and the trigger is not fired.
        bool loads = true;
        // Further triggers run on the same loaded scripts, so they show that a call ended by the
        // budget leaves the next one able to start and to be ended likewise.
        int times = 1;  // the trigger, one call after the other
    };
    // Any wait the budget ends takes it and at most a second more; a call
    // that took this long would be a freeze (a loaded machine stays under).
    constexpr auto kHang = 30s;
    // The values after the texts are finishes, loads and times, so "false, true, 4" means that the
    // handler is cut off, the file loads and the trigger comes four times. The row that keeps
    // memory takes 64 blocks of 1 MiB, which stays under the limit of 134217728 bytes (128 MiB),
    // so there the budget ends the call and not the memory limit.
    const Case cases[] = {
        {"userland recursion", "function down($n) { return down($n + 1); } function misbehave($w) { down(0); }",
         {"Maximum nesting depth of"}},
        {"recursion through array_map", "function f($n) { return array_map('f', [$n + 1]); } function misbehave($w) { f(0); }",
         {"Maximum nesting depth of"}},
        {"recursion through Server::cmd",
         "function again($n) { $GLOBALS['srv']->cmd('CALL again(' . ($n + 1) . ');'); }"
         "function misbehave($w) { $GLOBALS['srv'] = $w; again(0); }",
         {"Maximum nesting depth of"}},
        {"recursion inside a Fiber",
         "function down($n) { return down($n + 1); } function misbehave($w) { (new Fiber(fn() => down(0)))->start(); }",
         {"Maximum nesting depth of"}},
        {"endless loop", "function misbehave($w) { while (true) {} }",
         {"Fatal error: The script", "bad.vphp ran longer than its budget of 2 seconds"}},
        {"memory limit", "function misbehave($w) { $s = []; while (true) $s[] = str_repeat('x', 1 << 20); }",
         {"Allowed memory size of", "Scripts reloaded after running out of memory"}},
        {"the memory limit lifted",
         "function misbehave($w) { ini_set('memory_limit', '-1'); $s = []; while (true) $s[] = str_repeat('x', 1 << 20); }",
         {"memory_limit", "Allowed memory size of 134217728 bytes", "Scripts reloaded after running out of memory"}},
        {"memory kept by a call its budget ended",
         "function misbehave($w) { $s = []; for ($i = 0; $i < 64; ++$i) $s[] = str_repeat('x', 1 << 20); while (true) {} }",
         {"ran longer than its budget of 2 seconds", "Scripts reloaded: the ended call left"}},
        {"a handler registered by shut-down code",
         "register_shutdown_function(function () { RegisterEvent(function ($w, $m, $t) { echo \"stale $t\\n\"; return 1; }, SE_TEXT); });"
         "$GLOBALS['kept'] = range(1, 100000);"
         "function misbehave($w) { $s = []; while (true) $s[] = str_repeat('x', 1 << 20); }",
         {"Allowed memory size of", "no handler is registered while the scripts unload",
          "Scripts reloaded after running out of memory"}},
        {"shut-down code that never ends",
         "function misbehave($w) { register_shutdown_function(function () { while (true) {} });"
         " $s = []; while (true) $s[] = str_repeat('x', 1 << 20); }",
         {"Allowed memory size of", "bad.vphp ran longer than its budget of 2 seconds",
          "Scripts reloaded after running out of memory"}},
        {"a destructor that never ends, at a reload, until an exit signal",
         "class Stuck { function __destruct() { DisplayOnActiveWin('signal me'); while (true) {} } }"
         "function misbehave($w) { $GLOBALS['stuck'] = new Stuck; DisplayOnActiveWin('reload'); }",
         {"bad trigger", "Script code ended: the program is closing"}, true},
        {"sleep", "function misbehave($w) { sleep(3600); }", {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"sleep until an exit signal", "function misbehave($w) { DisplayOnActiveWin('signal me'); usleep(3600000000); }",
         {"Script code ended: the program is closing"}},
        {"a read from a server that drips", "function misbehave($w) { file_get_contents('http://127.0.0.1:PORT/'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"an event raised inside its own handlers", "function misbehave($w) { DisplayOnActiveWin('raise trigger'); }",
         {"bad.vphp raised SE_TEXT inside its own handlers 16 deep"}},
        {"another handler's fatal error while the handler's dialog is open",
         "RegisterEvent(function ($w, $m, $t) { if ($t == 'die') trigger_error('the other handler died', E_USER_ERROR); return 1; }, SE_TEXT);"
         "function misbehave($w) { MessageDlg('wait'); echo \"after the dialog\\n\"; }",
         {"Fatal error: the other handler died", "after the dialog", "bad trigger"}, true},
        {"a fatal error in a handler of an event the handler raised",
         "RegisterEvent(function ($w, $m, $t) { if ($t == 'inner') trigger_error('the inner handler died', E_USER_ERROR); return 1; }, SE_TEXT);"
         "RegisterEvent(function ($w, $m, $t) { if ($t == 'inner') { DisplayOnActiveWin('seen'); echo \"inner went on\\n\"; } return 1; }, SE_TEXT);"
         "function misbehave($w) { DisplayOnActiveWin('raise inner'); }",
         {"Fatal error: the inner handler died", "inner went on"}},
        {"process control", "function misbehave($w) { pcntl_signal(SIGTERM, SIG_IGN); }", {"pcntl_signal() is refused"}},
        {"syntax error", "function misbehave($w) { this is not php }", {}, false, false},
        // Waits on streams: each ends with the budget, whatever its time-out.
        {"a read from a server that never answers",
         "function misbehave($w) { $s = stream_socket_client('tcp://127.0.0.1:SILENT', $e, $m, 600);"
         " stream_set_timeout($s, 600); fread($s, 10); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}, false, true, 4},
        {"a read with the default time-out",
         "function misbehave($w) { $s = stream_socket_client('tcp://127.0.0.1:SILENT'); fgets($s); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a read with no time-out at all",
         "function misbehave($w) { ini_set('default_socket_timeout', -1); $s = stream_socket_client('tcp://127.0.0.1:SILENT');"
         " stream_set_timeout($s, -1); fread($s, 10); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a web page from a server that never answers",
         "function misbehave($w) { file_get_contents('http://127.0.0.1:SILENT/'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}, false, true, 4},
        {"a web page with a long time-out of its own",
         "function misbehave($w) { file_get_contents('http://127.0.0.1:SILENT/', false,"
         " stream_context_create(['http' => ['timeout' => 600]])); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a file from an FTP server that never answers",
         "function misbehave($w) { ini_set('default_socket_timeout', 600); file_get_contents('ftp://127.0.0.1:SILENT/f'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a TLS handshake with a server that never answers",
         "function misbehave($w) { stream_socket_client('tls://127.0.0.1:SILENT', $e, $m, 600); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a write to a peer that never reads",
         "function misbehave($w) { $s = stream_socket_client('tcp://127.0.0.1:SILENT'); stream_set_timeout($s, 600);"
         " fwrite($s, str_repeat('x', 32 << 20)); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a connect that is never answered",
         "function misbehave($w) { stream_socket_client('tcp://127.0.0.1:FULL', $e, $m, 600); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a connect with the default time-out", "function misbehave($w) { fsockopen('127.0.0.1', FULL); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"an asynchronous connect waited for without a time-out",
         "function misbehave($w) { $s = stream_socket_client('tcp://127.0.0.1:FULL', $e, $m, 600,"
         " STREAM_CLIENT_CONNECT | STREAM_CLIENT_ASYNC_CONNECT); $r = $x = null; $o = [$s]; stream_select($r, $o, $x, null); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a select without a time-out",
         "function misbehave($w) { $s = stream_socket_client('tcp://127.0.0.1:SILENT'); $r = [$s]; $o = $x = null;"
         " stream_select($r, $o, $x, null); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"an accept nobody comes to",
         "function misbehave($w) { $l = stream_socket_server('tcp://127.0.0.1:0'); stream_socket_accept($l, 600); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"an accept with the default time-out",
         "function misbehave($w) { $l = stream_socket_server('tcp://127.0.0.1:0'); stream_socket_accept($l); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a read from a datagram socket",
         "function misbehave($w) { $s = stream_socket_client('udp://127.0.0.1:SILENT'); stream_set_timeout($s, 600);"
         " fread($s, 10); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a read from a socket pair",
         "function misbehave($w) { [$a, $b] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);"
         " stream_set_timeout($a, 600); fread($a, 10); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        // Waits the engine's own functions make.
        {"time_sleep_until", "function misbehave($w) { time_sleep_until(microtime(true) + 600); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a program run by exec", "function misbehave($w) { exec('sleep 600'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a program run by system", "function misbehave($w) { system('sleep 600'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a program run by passthru", "function misbehave($w) { passthru('sleep 600'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a program run by the backtick operator", "function misbehave($w) { `sleep 600`; }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a program run by popen, waited for by pclose",
         "function misbehave($w) { $p = popen('sleep 600', 'r'); pclose($p); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a program run by popen, read from",
         "function misbehave($w) { $p = popen('sleep 600', 'r'); fgets($p); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a program run by proc_open, waited for by proc_close",
         "function misbehave($w) { $p = proc_open('sleep 600', [1 => ['pipe', 'w']], $pipes); proc_close($p); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a host name that takes long to look up", "function misbehave($w) { gethostbyname('slow.stall'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"host names that take long to look up", "function misbehave($w) { gethostbynamel('slow.stall'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a connect to a host name that takes long to look up",
         "function misbehave($w) { stream_socket_client('tcp://slow.stall:80', $e, $m, 600); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        {"a web page on a host name that takes long to look up",
         "function misbehave($w) { file_get_contents('http://slow.stall/'); }",
         {"bad.vphp ran longer than its budget of 2 seconds"}},
        // The signed and the unsigned reading of a quantity disagree.
        {"the memory limit lifted by a quantity that wraps",
         "function misbehave($w) { ini_set('memory_limit', '-17592186044415M'); $s = []; while (true) $s[] = str_repeat('x', 1 << 20); }",
         {"memory_limit cannot be raised", "Allowed memory size of 134217728 bytes",
          "Scripts reloaded after running out of memory"}},
        // One script's shut-down code does not keep the next script's from
        // running. The bad script's shut-down function, registered as it
        // loads, and its global, set by the handler, come before the good
        // script's.
        {"shut-down code that throws, at a reload",
         "register_shutdown_function(function () { throw new Exception('thrown at the end'); });"
         "function misbehave($w) { DisplayOnActiveWin('reload'); }",
         {"thrown at the end", "good shut down", "good destructed"}, true},
        {"shut-down code that never ends, at a reload",
         "register_shutdown_function(function () { while (true) {} });"
         "function misbehave($w) { DisplayOnActiveWin('reload'); }",
         {"bad.vphp ran longer than its budget of 2 seconds", "good shut down", "good destructed"}, true},
        {"shut-down code that exits, at a reload",
         "register_shutdown_function(function () { exit(); });"
         "function misbehave($w) { DisplayOnActiveWin('reload'); }",
         {"good shut down", "good destructed"}, true},
        {"shut-down code that blocks on a read, at a reload",
         "register_shutdown_function(function () { $s = stream_socket_client('tcp://127.0.0.1:SILENT'); fread($s, 1); });"
         "function misbehave($w) { DisplayOnActiveWin('reload'); }",
         {"bad.vphp ran longer than its budget of 2 seconds", "good shut down", "good destructed"}, true},
        {"a destructor that throws, at a reload",
         "class Thrower { function __destruct() { throw new Exception('thrown by a destructor'); } }"
         "function misbehave($w) { $GLOBALS['thrower'] = new Thrower; DisplayOnActiveWin('reload'); }",
         {"thrown by a destructor", "good shut down", "good destructed"}, true},
        {"a destructor that never ends, at a reload",
         "class Endless { function __destruct() { while (true) {} } }"
         "function misbehave($w) { $GLOBALS['endless'] = new Endless; DisplayOnActiveWin('reload'); }",
         {"bad.vphp ran longer than its budget of 2 seconds", "good shut down", "good destructed"}, true},
        {"a destructor of an object held by another, at a reload",
         "class Endless { function __destruct() { while (true) {} } }"
         "function misbehave($w) { $GLOBALS['held'] = [new Endless]; DisplayOnActiveWin('reload'); }",
         {"bad.vphp ran longer than its budget of 2 seconds", "good shut down", "good destructed"}, true},
    };
    // The servers are shared by all cases and outlive the loop, since scripts of one case are
    // unloaded only when the next one loads and may hold connections until then.
    const DrippingServer dripping;
    const SilentServer silent;
    const FullServer full;
    VS_SetAddressLookup(StallingLookup);
    // The texts in the table name this value, "budget of 2 seconds", so the two have to be changed
    // together.
    Bridge().SetBudget(2s);
    for (const Case& c : cases) {
        std::string code = Replaced(c.code, "PORT", std::to_string(dripping.Port()));
        code = Replaced(code, "SILENT", std::to_string(silent.Port()));
        code = Replaced(code, "FULL", std::to_string(full.Port()));
        // The handler is added behind the case's own code. It prints "bad trigger" only after
        // misbehave() has returned, which is how the checks below tell a call that was cut off
        // from one that went on.
        const std::string bad = Write("bad.vphp", code + R"(
function bad($window, $mask, $text) { if ($text == 'trigger') misbehave($window); echo "bad $text\n"; return 1; }
RegisterEvent('bad', SE_TEXT);)");
        const std::string good = Write("good.vphp", kReporter);
        Program().lines.clear();
        // The bad script comes first, so its handler and its shut-down code run before those of
        // the good one, and whatever goes wrong in it has the chance to harm the other. Loading
        // also unloads the scripts of the case before, whose last lines land in the console here.
        Load({bad, good});
        Bridge().FlushScriptOutput();
        if (!c.loads) {
            EXPECT_TRUE(HasLine(Program().lines, "Parse error: syntax error")) << c.name;
            // The good handler alone answers: the broken file registered nothing and did not keep
            // the file after it from loading.
            EXPECT_EQ(Fire("calm"), Lines{"good calm"}) << c.name;
            continue;
        }
        for (int time = 0; time < c.times; ++time) {
            // The steady clock is used because a change of the system time must not bend the
            // measurement.
            const auto start = std::chrono::steady_clock::now();
            const Lines triggered = Fire("trigger");
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("%s (%d): %.2f s\n", c.name, time + 1, took.count());
            EXPECT_LT(took, kHang) << c.name;
            // Each part may stand in any line; their order is not checked. The whole output is
            // added to the message, as a part alone would not tell what came instead.
            for (const std::string& part : c.shown)
                EXPECT_TRUE(HasLine(triggered, part)) << c.name << ": " << part << "\n" << testing::PrintToString(triggered);
            if (!c.finishes) {
                EXPECT_FALSE(HasLine(triggered, "bad trigger")) << c.name;
            }
            // The comparison is exact, so both handlers must be there once and in list order, even
            // when the trigger led to a reload. A handler lost, left over or registered twice
            // would show.
            EXPECT_EQ(Fire("calm"), (Lines{"bad calm", "good calm"})) << c.name;
            // A call that is cut off does not return in the usual way, so its count has to be
            // taken back all the same. A count left above 0 would look like a script still
            // running, and a reload waits for that to end.
            EXPECT_EQ(Bridge().CallDepth(), 0) << c.name;
        }
    }
    // Comes after the last case, while some look-ups may still be waiting, and ends them before
    // the test returns.
    ReleaseStalledLookUps();
}

TEST_F(ScriptGuardTest, AScriptOutOfMemoryWhileLoadingIsLeftOutOfTheReload)
{
    const std::string first = Write("first.vphp", kReporter);
    // The loop stands outside any function, so it runs while the file is being loaded and not in a
    // handler.
    const std::string hungry = Write("hungry.vphp", "$s = []; while (true) $s[] = str_repeat('x', 1 << 20);");
    const std::string last = Write("last.vphp", R"(echo "last loaded\n";)");
    Program().lines.clear();
    Load({first, hungry, last});
    Bridge().FlushScriptOutput();
    EXPECT_TRUE(HasLine(Program().lines, "Allowed memory size of"));
    EXPECT_TRUE(HasLine(Program().lines, "hungry.vphp ran out of memory while loading and is left out"));
    EXPECT_EQ(Program().lines.back(), "last loaded");
    // One line and not two: the first script was loaded again by the reload, and its handler from
    // before is gone.
    EXPECT_EQ(Fire("x"), Lines{"good x"});
}

TEST_F(ScriptGuardTest, TheBudgetIsTenSecondsAndSetTimeLimitKeepsItsOwnMeaning)
{
    // The number is written out here, so that a change of the constant has to be made in this test
    // as well.
    EXPECT_EQ(kScriptBudget, 10s);
    EXPECT_EQ(Bridge().Budget(), 10s);
    EXPECT_EQ(Run("set_time_limit(0); echo ini_get('max_execution_time'), \"\\n\";"), Lines{"0"});
    // A dialog's time is the user's: the handler that waits on one goes on.
    Bridge().SetBudget(200ms);
    // The dialog stays open for 400 ms, twice the budget of 200 ms. If its time counted, the call
    // would be ended and the line after it would be missing.
    Program().onDialog = [] { std::this_thread::sleep_for(400ms); };
    EXPECT_EQ(Run("ShowMessage('wait'); echo \"after the dialog\\n\";"), Lines{"after the dialog"});
}

// What the exit signals' handler does, from a signal handler: the endless
// loop ends (under the default budget of 10 s), so the event loop can run
// the exit.
TEST_F(ScriptGuardTest, AnExitSignalEndsTheRunningScriptCode)
{
    // The budget is left as it was, so the text about the closing program tells that the signal
    // ended the loop, some 200 ms after it was asked for, and not the budget.
    const Lines lines = Run("DisplayOnActiveWin('signal me'); while (true) {} echo \"not here\\n\";");
    JoinSignaller();
    EXPECT_TRUE(HasLine(lines, "Script code ended: the program is closing")) << testing::PrintToString(lines);
    EXPECT_FALSE(HasLine(lines, "not here"));
    // Outside script code the signal changes nothing.
    kill(getpid(), SIGUSR2);
    // A signal that came while no script ran must leave no request behind, or the next code to run
    // would be ended at its start.
    EXPECT_EQ(Run("echo \"next\\n\";"), Lines{"next"});
}

TEST_F(ScriptGuardTest, TheGuardIsSizedFromTheRealStack)
{
    const VS_StackGuard guard = VS_GetStackGuard();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
    ASSERT_GT(guard.stackSize, 0u);
    // An unlimited stack gives no number to compare with, so the upper bound is checked only when
    // there is a limit. The guard may exceed it by 65536 bytes at most.
    if (limit.rlim_cur != RLIM_INFINITY) {
        EXPECT_LE(guard.stackSize, limit.rlim_cur + 65536);
    }
    // More than half of the stack has to remain for the scripts; a larger reserve would stop
    // recursion that is still far from the end.
    EXPECT_LT(guard.reserve, guard.stackSize / 2);
}

// The same table with a quarter of the usual stack: a guard sized for the
// usual one would let the recursion through.
TEST(ScriptGuardSmallStackTest, TheTableHoldsOnASmallStack)
{
    // The filter below already keeps the child to the other test. The variable stops this one from
    // forking once more if it is run in such an environment all the same.
    if (std::getenv("VELKO_SMALL_STACK"))
        GTEST_SKIP() << "this is the run on the small stack";
    // Made before the fork: the child only sets the limit and starts again.
    std::vector<std::string> environment{"VELKO_SMALL_STACK=1"};
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    // The pointers are collected in a second pass, when the list of strings is complete: adding a
    // string can move the others, and a pointer taken earlier would then point to freed memory.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    // execve() finds the end of the list by this null pointer, as argv has its own.
    envp.push_back(nullptr);
    // These are arrays and not literals because execve() takes pointers to non-const characters.
    char name[] = "test_scripting";
    char filter[] = "--gtest_filter=ScriptGuardTest.NoScriptTakesTheClientDown";
    char* const argv[] = {name, filter, nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 2 MiB, as both the soft and the hard limit, so the child cannot raise it again without
        // privileges. The limit outlasts execve(), and the new program's main stack obeys it from
        // the start; that is why the program is started again instead of the test being called in
        // the child.
        const rlimit small{2 * 1024 * 1024, 2 * 1024 * 1024};
        setrlimit(RLIMIT_STACK, &small);
        execve("/proc/self/exe", argv, envp.data());
        // Reached only when execve() failed. _exit() skips the exit handlers and the buffered
        // output copied from the parent, and 127 makes the check of the exit status below fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A stack overflow would end the child by a signal, so WIFEXITED is false and the message
    // names the signal, 11 for SIGSEGV on Linux.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ScriptGuardTest, ProcessControlThatWouldBreakTheProgramIsRefusedAndRunningProgramsIsNot)
{
    const char* const calls[] = {
        "pcntl_fork()", "pcntl_exec('/bin/true')", "pcntl_signal(SIGTERM, SIG_IGN)", "pcntl_async_signals(true)",
        "pcntl_sigprocmask(SIG_BLOCK, [SIGTERM])", "pcntl_alarm(1)", "dl('posix.so')",
    };
    for (const std::string call : calls) {
        // The name is what stands before the first bracket: "pcntl_alarm(1)" gives "pcntl_alarm",
        // which the message must begin with.
        const std::string name = call.substr(0, call.find('('));
        const Lines lines = Run("try { " + call + "; echo \"ran\\n\"; } catch (Error $e) { echo $e->getMessage(), \"\\n\"; }");
        // Exactly one line means that the refusal was thrown as an Error and caught: neither "ran"
        // nor an extra warning was printed.
        ASSERT_EQ(lines.size(), 1u) << call;
        EXPECT_TRUE(lines[0].starts_with(name + "() is refused in scripts: ")) << lines[0];
    }
    // Starting other programs goes through exec() and proc_open(), which have to keep working
    // although pcntl_fork() and pcntl_exec() are refused. The pipe is read before proc_close(),
    // which closes nothing by itself but waits for the program to end.
    EXPECT_EQ(Run(R"(echo exec('echo ran'), "\n";
                     $p = proc_open(['echo', 'opened'], [1 => ['pipe', 'w']], $pipes);
                     echo trim(stream_get_contents($pipes[1])), "\n"; proc_close($p);)"),
              (Lines{"ran", "opened"}));
}

TEST_F(ScriptGuardTest, TheMemoryLimitCanBeLoweredButNotRaised)
{
    struct Case {
        const char* wanted;
        const char* after;  // what ini_set returned, then the limit
    };
    // 128M itself is accepted, so the bound is inclusive. 0x4000000 is 64 MiB and is kept as it
    // was written. -17592186044415M is -(2^44 - 1) times 2^20, which wraps around 2^64 to just 1
    // MiB, and 18446744073709551615 is 2^64 - 1, which is -1 when read as signed. 0x10000000000 is
    // 1 TiB.
    const Case cases[] = {
        {"-1", "false 128M"}, {"2G", "false 128M"}, {"129M", "false 128M"}, {"64M", "'128M' 64M"}, {"128M", "'128M' 128M"},
        // Read as signed, these wrap to a small or negative size; as the
        // engine reads them, they are huge or unlimited.
        {"-17592186044415M", "false 128M"}, {"-64M", "false 128M"}, {"18446744073709551615", "false 128M"},
        {"0x10000000000", "false 128M"}, {"0x4000000", "'128M' 0x4000000"}, {"100000000000G", "false 128M"},
    };
    for (const Case& c : cases) {
        // var_export() puts quotes around a string, so the old value shows as '128M' while a
        // refusal shows as a bare false. ini_restore() in the same code sets the limit back, so
        // each row starts from 128M again.
        const Lines lines = Run(std::string("$was = ini_set('memory_limit', '") + c.wanted
                                + "'); var_export($was); echo ' ', ini_get('memory_limit'), \"\\n\"; ini_restore('memory_limit');");
        ASSERT_FALSE(lines.empty()) << c.wanted;
        // Only the last line is compared, because a refusal may print its warning before it.
        EXPECT_EQ(lines.back(), c.after) << c.wanted;
    }
}

// The password hashes that take their memory outside the engine's
// allocator keep under memory_limit: a cost above what it leaves is refused
// with a warning, before anything is allocated (1 GiB here, under the 128M
// limit); the defaults still run.
TEST_F(ScriptGuardTest, PasswordHashesKeepUnderTheMemoryLimit)
{
    // This is PHP code and not the salt itself: the expression is evaluated in the script, where
    // the length constants are known.
    const std::string salt = "str_repeat('s', SODIUM_CRYPTO_PWHASH_SALTBYTES)";
    const std::string scryptSalt = "str_repeat('s', SODIUM_CRYPTO_PWHASH_SCRYPTSALSA208SHA256_SALTBYTES)";
    // m= 1 GiB in KiB; scrypt: N = 2^30, r = 8, p = 1.
    const std::string argon2Hash = "'$argon2id$v=19$m=1048576,t=1,p=1$c29tZXNhbHRzb21lc2FsdA$aGFzaGhhc2hoYXNoaGFzaA'";
    // Both hashes stand in single quotes within the PHP code. In double quotes PHP would take the
    // parts after the $ signs for variables.
    const std::string scryptHash = "'$7$S6..../....c29tZXNhbHQ$aGFzaA'";
    // Argon2's memory_cost counts in KiB and sodium's limit in bytes, so 1 << 20 in the one and 1
    // << 30 in the other are both 1 GiB. The cost given as the string '1048576' is the same number
    // and must be refused too, while bcrypt does not use the option and runs.
    const struct {
        std::string call;
        bool refused;
    } cases[] = {
        {"password_hash('x', PASSWORD_ARGON2ID)", false},
        {"password_hash('x', PASSWORD_ARGON2I, ['memory_cost' => 1 << 20])", true},
        {"password_hash('x', PASSWORD_ARGON2ID, ['memory_cost' => '1048576', 'time_cost' => 1])", true},
        {"password_hash('x', PASSWORD_BCRYPT, ['memory_cost' => 1 << 20, 'cost' => 4])", false},
        {"password_verify('x', password_hash('x', PASSWORD_ARGON2ID))", false},
        {"password_verify('x', " + argon2Hash + ")", true},
        {"sodium_crypto_pwhash(32, 'x', " + salt + ", SODIUM_CRYPTO_PWHASH_OPSLIMIT_INTERACTIVE,"
         " SODIUM_CRYPTO_PWHASH_MEMLIMIT_INTERACTIVE)", false},
        {"sodium_crypto_pwhash(32, 'x', " + salt + ", 1, 1 << 30)", true},
        {"sodium_crypto_pwhash_str('x', SODIUM_CRYPTO_PWHASH_OPSLIMIT_INTERACTIVE,"
         " SODIUM_CRYPTO_PWHASH_MEMLIMIT_INTERACTIVE)", false},
        {"sodium_crypto_pwhash_str('x', 1, 1 << 30)", true},
        {"sodium_crypto_pwhash_str_verify(" + argon2Hash + ", 'x')", true},
        {"sodium_crypto_pwhash_scryptsalsa208sha256(32, 'x', " + scryptSalt
         + ", SODIUM_CRYPTO_PWHASH_SCRYPTSALSA208SHA256_OPSLIMIT_INTERACTIVE,"
           " SODIUM_CRYPTO_PWHASH_SCRYPTSALSA208SHA256_MEMLIMIT_INTERACTIVE)", false},
        {"sodium_crypto_pwhash_scryptsalsa208sha256(32, 'x', " + scryptSalt + ", 1 << 20, 1 << 30)", true},
        {"sodium_crypto_pwhash_scryptsalsa208sha256_str('x', 1 << 20, 1 << 30)", true},
        {"sodium_crypto_pwhash_scryptsalsa208sha256_str_verify(" + scryptHash + ", 'x')", true},
        // A lowered limit leaves less: the default cost no longer fits.
        {"(function () { ini_set('memory_limit', '32M'); try { return password_hash('x', PASSWORD_ARGON2ID); }"
         " finally { ini_restore('memory_limit'); } })()", true},
    };
    for (const auto& c : cases) {
        const Lines lines = Run("$r = " + c.call + "; echo $r === false ? 'false' : 'a result', \"\\n\";");
        ASSERT_FALSE(lines.empty()) << c.call;
        // The warning is compared in both directions. It is needed beside the result, because a
        // verify call also returns false for a password that does not match, and only the warning
        // tells that the cost was refused.
        EXPECT_EQ(HasLine(lines, "memory_limit leaves"), c.refused) << c.call << "\n" << testing::PrintToString(lines);
        EXPECT_EQ(lines.back(), c.refused ? "false" : "a result") << c.call << "\n" << testing::PrintToString(lines);
    }
}

// Without an exit signal (the exit from the menu, a reload) the unloading's
// script code keeps the whole budget, shared by each script's pieces.
TEST_F(ScriptGuardTest, AtANormalUnloadingShutDownCodeHasTheWholeBudget)
{
    // Makes sure that no earlier test left a shorter budget behind, which would end the code below
    // too soon.
    ASSERT_EQ(Bridge().Budget(), kScriptBudget);
    // The two pieces take 1.5 s and 1.2 s, together 2.7 s, which fits well into the shared 10 s.
    const std::string slow = Write("slow.vphp", R"(
register_shutdown_function(function () { usleep(1500000); echo "shut down after 1.5 s\n"; });
class Slow { function __destruct() { usleep(1200000); echo "destructed after 1.2 s\n"; } }
$slow = new Slow;)");
    Load({slow});
    // Cleared after the loading, so that the list compared below holds only what the unloading
    // prints.
    Program().lines.clear();
    const auto start = std::chrono::steady_clock::now();
    Load({});
    Bridge().FlushScriptOutput();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("the unloading took %.2f s\n", took.count());
    // The order is part of the check: the shut-down function runs first, then the destructor of
    // the global object. The time taken is printed for information and not tested.
    EXPECT_EQ(Program().lines, (Lines{"shut down after 1.5 s", "destructed after 1.2 s"}));
}

// The program's frames under the Fiber would be left behind, and with them
// the count of running calls and their budget.
TEST_F(ScriptGuardTest, AFiberIsNotSuspendedInsideTheProgramsCalls)
{
    // cmd() leads from the script into the program and from there into script code again, so the
    // suspend() happens with the program's own frames in between.
    const Lines lines = Run(R"($f = new Fiber(function () { cmd('CALL Fiber::suspend();'); echo "resumed\n"; });
                               $f->start(); echo "back\n";)");
    EXPECT_TRUE(HasLine(lines, "Cannot switch fibers in current execution context")) << testing::PrintToString(lines);
    // Nobody calls resume() on the Fiber, so this line can only come from a Fiber that was never
    // suspended and simply went on after cmd().
    EXPECT_TRUE(HasLine(lines, "resumed"));
    EXPECT_EQ(lines.back(), "back");
    EXPECT_EQ(Bridge().CallDepth(), 0);
}

TEST_F(ScriptGuardTest, ServerCmdWithAnArgumentThatIsNotTextIsFalse)
{
    // Running this code only registers the handler, so nothing is printed yet. The calls to cmd()
    // come with the event below, which hands the handler its window.
    EXPECT_EQ(Run(R"(function t($w) { var_export($w->cmd([])); echo "\n"; var_export($w->cmd('NICK x')); echo "\n"; return 1; }
                     RegisterEvent('t', SE_TEXT);)"),
              Lines{});
    // The array gives false without ending the handler, as the second call still runs and gives
    // true.
    EXPECT_EQ(Fire("x"), (Lines{"false", "true"}));
}

}  // namespace
