// Raising SE_RAW, the event of every received line, with 0, 1 and 5 script
// handlers registered, and with one handler that makes 20 calls of its own
// (each call into script code passes the engine's execute hooks): events
// per second.
#include "bench/SilentConnection.h"
#include "scripting/VelkoScript.h"
#include "session/IRCSession.h"
#include "session/seams/ScriptEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <string>

namespace {

// One channel message as a server would send it, so each event carries a payload of everyday
// length.
constexpr std::string_view kLine = ":alice!~alice@host-1.example.com PRIVMSG #velko :has anyone tried the new build yet?";

// Divides the number of events by the wall time in seconds: 200000 events in 0.5 s give 400000.
double CallsPerSecond(ServerConnection& connection, int calls)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i)
        FireScriptEvent(SE_RAW, &connection, kLine);
    return calls / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SilentConnection silent;
    ServerConnection& connection = silent.connection;
    connection.Session().ServerHost = "irc.example.org";

    VelkoScript bridge(nullptr);
    if (!bridge.Start()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    bridge.RunScriptCode("function raw($window, $line) { return 1; }");
    // Carries over between passes, so the inner loop registers only the difference: none, then 1,
    // then 4 more.
    int registered = 0;
    for (const int handlers : {0, 1, 5}) {
        for (; registered < handlers; ++registered)
            bridge.RunScriptCode("RegisterEvent('raw', SE_RAW);");
        // Without a handler an event costs far less, so ten times as many keep the timed span long
        // enough to measure.
        const int calls = handlers == 0 ? 2000000 : 200000;
        // An untimed warm-up with a tenth of the events, 200000 or 20000; its result is dropped.
        CallsPerSecond(connection, calls / 10);
        std::printf("SE_RAW with %d handler%s: %.0f calls/s\n", handlers, handlers == 1 ? "" : "s",
                    CallsPerSecond(connection, calls));
    }
    // The script takes the five registrations above to have the ids 1 to 5. They are removed
    // before busy is registered, as a raw handler left in place would add to the last figure.
    bridge.RunScriptCode("function add($a, $b) { return $a + $b; }"
                         "function busy($window, $line) { $n = 0; for ($i = 0; $i < 10; ++$i) $n = add($n, strlen($line));"
                         " for ($i = 0; $i < 10; ++$i) $n = max($n, $i); return 1; }"
                         "for ($h = 1; $h <= 5; ++$h) RemoveEvent($h, SE_RAW);"
                         "RegisterEvent('busy', SE_RAW);");
    CallsPerSecond(connection, 10000);
    std::printf("SE_RAW with a handler making 20 calls: %.0f calls/s\n", CallsPerSecond(connection, 100000));
    return 0;
}
