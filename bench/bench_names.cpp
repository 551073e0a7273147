// Nick-list speed without windows: a 10,000-member names burst through the
// connection's line handling, then churn on that channel (joins, parts,
// quits with three other channels open, nick changes, ops). Prints
// milliseconds per phase, microseconds per event and resident memory.
#include "platform/network/HostResolver.h"
#include "session/ChannelModel.h"
#include "session/HeadlessWindowHost.h"
#include "session/Identd.h"
#include "session/ServerConnection.h"
#include "session/SessionSink.h"
#include "session/socket/IODispatcher.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMembers = 10000;
constexpr int kJoins = 5000;
constexpr int kParts = 5000;
constexpr int kQuits = 5000;
constexpr int kNicks = 1000;
constexpr int kOps = 1000;
constexpr std::size_t kNamesLineBytes = 400;

class SilentSink : public SessionSink {
public:
    void AddMessage(std::optional<std::string_view>, std::string_view, TIRCEvent, bool) override {}
    void PrintToCurrent(std::string_view, std::string_view, TIRCEvent) override {}
    void AddViewRow(std::string_view, TIRCEvent) override {}
    void SetInputText(std::string_view) override {}
    void SetCaptions(std::string_view, std::string_view) override {}
    void RawLine(std::string_view) override {}
    void MarkChannelsParted() override {}
    void CloseChannelWindows() override {}
    void ClearChannelList() override {}
    void UpdateStatusPanels() override {}
    void ShowFavourites(std::string_view) override {}
    void PlaySound(SoundEvent) override {}
};

std::string Member(int i)
{
    char nick[16];
    std::snprintf(nick, sizeof nick, "user%05d", i);
    return nick;
}

// A few owners and operators, some voiced, the rest plain.
std::string Prefixed(int i)
{
    if (i % 500 == 0)
        return "~@" + Member(i);
    if (i % 50 == 0)
        return "@" + Member(i);
    if (i % 10 == 0)
        return "+" + Member(i);
    return Member(i);
}

std::vector<std::string> NamesBurst()
{
    const std::string head = ":irc.example.org 353 me = #big :";
    std::vector<std::string> lines;
    std::string line = head;
    for (int i = 0; i < kMembers; ++i) {
        const std::string name = Prefixed(i);
        if (line.size() + name.size() + 1 > kNamesLineBytes) {
            lines.push_back(line);
            line = head;
        }
        if (line.size() > head.size())
            line += ' ';
        line += name;
    }
    lines.push_back(line);
    lines.push_back(":irc.example.org 366 me #big :End of NAMES list");
    return lines;
}

double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

struct Phase {
    const char* name;
    std::vector<std::string> lines;
};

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
    IODispatcher dispatcher;
    TIdentd identd(dispatcher, 0);
    HostResolver resolver;
    SilentSink sink;
    TServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = "6667";
    settings.Nicks = {"me"};
    ServerConnection connection(settings, dispatcher, identd, resolver, sink);
    HeadlessWindowHost host;
    connection.SetWindowHost(&host);
    connection.Session.Nick = "me";
    connection.Session.Flags.Set(SESSION_REGISTERED);

    const double before = ResidentMiB();
    connection.HandleLine(":me!u@me.host JOIN #big");
    Run(connection, {"names burst (10,000 members)", NamesBurst()});
    const ChannelModel* big = host.Channel("#big");
    if (!big || big->Users().Count() != kMembers) {
        std::fprintf(stderr, "the names burst did not make %d members\n", kMembers);
        return 1;
    }
    const double afterBurst = ResidentMiB();

    Phase joins{"joins", {}};
    Phase parts{"parts", {}};
    for (int i = 0; i < kJoins; ++i)
        joins.lines.push_back(":join" + std::to_string(i) + "!u@host" + std::to_string(i) + ".example.org JOIN #big");
    for (int i = 0; i < kParts; ++i)
        parts.lines.push_back(":join" + std::to_string(i) + "!u@host" + std::to_string(i)
                              + ".example.org PART #big :bye");
    Run(connection, joins);
    Run(connection, parts);

    for (const char* other : {"#a", "#b", "#c"}) {
        connection.HandleLine(std::string(":me!u@me.host JOIN ") + other);
        connection.HandleLine(std::string(":irc.example.org 353 me = ") + other + " :@me someone else");
        connection.HandleLine(std::string(":irc.example.org 366 me ") + other + " :End of NAMES list");
    }
    Phase quits{"quits (four channels open)", {}};
    for (int i = 0; i < kQuits; ++i)
        quits.lines.push_back(":" + Member(i * 2 + 1) + "!u@h.example.org QUIT :Client closed connection");
    Run(connection, quits);

    Phase nicks{"nick changes", {}};
    Phase ops{"+o", {}};
    for (int i = 0; i < kNicks; ++i)
        nicks.lines.push_back(":" + Member(i * 2) + "!u@h NICK renamed" + std::to_string(i));
    for (int i = 0; i < kOps; ++i)
        ops.lines.push_back(":op!o@h MODE #big +o " + Member(kNicks * 2 + i * 2));
    Run(connection, nicks);
    Run(connection, ops);

    std::printf("members now %zu, %d ops\n", big->Users().Count(), big->Users().Ops());
    std::printf("resident memory: %.1f MiB at start, %.1f MiB after the burst, %.1f MiB at the end\n", before,
                afterBurst, ResidentMiB());
    return 0;
}
