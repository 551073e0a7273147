// Nick-list speed with the channel window: a 10,000-member names burst
// through the connection's line handling into a shown channel window (its
// list model, nick-list view and message view, offscreen), then churn on
// that channel (joins, parts, quits with three other channel windows open,
// nick changes, ops). Twice: with the joins, parts, quits and nick changes
// not displayed (the nick list alone), then shown in the channel's message
// view as by default. Prints milliseconds per phase, microseconds per
// event, the time to lay out and draw the nick list afterwards, and
// resident memory.
#include "bench/BenchFrame.h"
#include "bench/NamesWorkload.h"
#include "bench/ResidentMemory.h"
#include "session/IRCSession.h"
#include "session/ServerConnection.h"
#include "session/channel/ChannelModel.h"
#include "windows/conversation/ChanWin.h"
#include "windows/conversation/ConversationWindows.h"
#include "windows/conversation/NickListView.h"
#include "windows/conversation/ServerWin.h"
#include "windows/frame/ChildFrames.h"
#include "windows/frame/MainWin.h"
#include "windows/view/IRCList.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Feeds the lines, then lays out and draws the nick list once.
void Run(ServerConnection& connection, TChanWin& chan, const Phase& phase)
{
    const Clock::time_point start = Clock::now();
    for (const std::string& line : phase.lines)
        connection.HandleLine(line);
    const double ms = MillisecondsSince(start);
    const Clock::time_point drawStart = Clock::now();
    chan.Users()->grab();
    const double drawMs = MillisecondsSince(drawStart);
    std::printf("%-34s %6zu lines %9.2f ms %8.2f us/event   nick list drawn in %6.2f ms\n", phase.name,
                phase.lines.size(), ms, ms * 1000.0 / static_cast<double>(phase.lines.size()), drawMs);
}

TChanWin* ChanOf(TServerWin& server, const std::string& name)
{
    for (TConversationWin* window : server.Conversations())
        if (auto* chan = qobject_cast<TChanWin*>(window); chan && chan->Channel() == name)
            return chan;
    return nullptr;
}

// The burst into a new channel window, then the churn on it.
bool RunRound(ServerConnection& connection, TServerWin& server, char round)
{
    const std::string channel = std::string("#big") + round;
    connection.HandleLine(":me!u@me.host JOIN " + channel);
    TChanWin* big = ChanOf(server, channel);
    if (!big) {
        std::fprintf(stderr, "the join made no channel window\n");
        return false;
    }
    big->parentWidget()->resize(900, 600);
    const double before = ResidentMiB();
    Run(connection, *big, NamesBurst(round, channel));
    if (big->Model().Users().rowCount() != kMembers) {
        std::fprintf(stderr, "the names burst did not show %d members\n", kMembers);
        return false;
    }
    const double afterBurst = ResidentMiB();

    const ChurnPhases churn = Churn(round, channel);
    Run(connection, *big, churn.joins);
    Run(connection, *big, churn.parts);
    for (const std::string& line : OtherChannels(round))
        connection.HandleLine(line);
    Run(connection, *big, churn.quits);
    Run(connection, *big, churn.nicks);
    Run(connection, *big, churn.ops);

    std::printf("members now %d, %d ops; resident memory %.1f MiB before the burst, %.1f MiB after it\n",
                big->Model().Users().rowCount(), big->Model().Users().Ops(), before, afterBurst);
    std::printf("channel view %d px wide, nick list %d px, server view %d px\n", big->View()->width(),
                big->Users()->width(), server.View()->width());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseCheapChildFrames();
    RegisterConversationWindows();

    NoLookups lookups;
    TMainWin frame(BenchFrameSetup(lookups));
    frame.resize(1200, 800);
    frame.show();
    TServerWin* server = OpenBenchServer(frame);
    // Sized as on a desktop: the frame has not been laid out without an event loop.
    server->parentWidget()->resize(900, 600);
    ServerConnection& connection = server->Link();
    connection.Session().Nick = "me";
    connection.Session().Flags.Set(SESSION_REGISTERED);

    const double before = ResidentMiB();
    std::printf("events not displayed:\n");
    connection.EditServer().EventDisplay.fill(2);
    if (!RunRound(connection, *server, 'a'))
        return 1;
    std::printf("events shown in the channel:\n");
    connection.EditServer().EventDisplay.fill(0);
    if (!RunRound(connection, *server, 'b'))
        return 1;
    std::printf("resident memory: %.1f MiB at start, %.1f MiB at the end\n", before, ResidentMiB());
    return 0;
}
