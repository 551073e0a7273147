// Nick-list speed without windows: a 10,000-member names burst through the
// connection's line handling, then churn on that channel (joins, parts,
// quits with three other channels open, nick changes, ops). Prints
// milliseconds per phase, microseconds per event and resident memory.
#include "bench/NamesWorkload.h"
#include "bench/ResidentMemory.h"
#include "bench/SilentConnection.h"
#include "session/HeadlessWindowHost.h"
#include "session/IRCSession.h"
#include "session/channel/ChannelModel.h"
#include "session/targets/ConnectionWindows.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times only the handling of the lines, which were built before the clock starts. An event is one
// line, however many nicks it carries: 10 ms over 10,000 lines prints as 1.00 us. The phase must
// hold at least one line, since the count is the divisor.
void Run(ServerConnection& connection, const Phase& phase)
{
    const Clock::time_point start = Clock::now();
    for (const std::string& line : phase.lines)
        connection.HandleLine(line);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%-34s %6zu lines %9.2f ms %8.2f us/event\n", phase.name, phase.lines.size(), ms,
                ms * 1000.0 / static_cast<double>(phase.lines.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SilentConnection silent;
    ServerConnection& connection = silent.connection;
    HeadlessWindowHost host;
    connection.Windows().SetHost(&host);
    // No sign-on takes place, so the nick and the registered flag are set by hand. The nick has to
    // equal the one in the JOIN below for that line to be our own join.
    connection.Session().Nick = "me";
    connection.Session().Flags.Set(SESSION_REGISTERED);

    const double before = ResidentMiB();
    const std::string channel = "#big";
    connection.HandleLine(":me!u@me.host JOIN " + channel);
    Run(connection, NamesBurst('a', channel));
    const ChannelModel* big = host.Channel(channel);
    // A burst that left another member count would make the later figures meaningless, so the run
    // ends here.
    if (!big || big->Users().Count() != kMembers) {
        std::fprintf(stderr, "the names burst did not make %d members\n", kMembers);
        return 1;
    }
    const double afterBurst = ResidentMiB();

    const ChurnPhases churn = Churn('a', channel);
    Run(connection, churn.joins);
    Run(connection, churn.parts);
    // Fed outside Run, so opening these channels is not timed. They have to come before the quits,
    // which are meant to be measured with them open.
    for (const std::string& line : OtherChannels('a'))
        connection.HandleLine(line);
    Run(connection, churn.quits);
    Run(connection, churn.nicks);
    Run(connection, churn.ops);

    // big was looked up before the churn, so the channel's model has to outlive all the phases.
    std::printf("members now %zu, %d ops\n", big->Users().Count(), big->Users().Ops());
    std::printf("resident memory: %.1f MiB at start, %.1f MiB after the burst, %.1f MiB at the end\n", before,
                afterBurst, ResidentMiB());
    return 0;
}
