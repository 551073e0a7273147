// Host-mask matching speed: ten ignore-style masks against 10,000 senders.
#include "irc/HostMask.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Every sender is tried against every mask here, so adding a mask lengthens each pass but leaves
// the meaning of the matches/s figure unchanged.
const std::vector<std::string> kMasks = {
    "*!*@*.example.com",
    "spam*!*@*",
    "*!*bot@*",
    "*!*@10.1.*",
    "nick42!*@*",
    "*!~guest*@*.net;*!*@*.invalid",
    "*!*u*s*e*r*@*.org",
    "troll!troll@troll.example.org",
    "*!*@*gateway/web/*",
    "*!*@*.a.b.c.d.e.f",
};

// Each sender follows from its index alone, so every run matches the same input. For i = 7 the
// host form is 7 % 6 = 1 and 7 % 3 is not 0, which gives Nick7, ~user7 and host-7.example.com.
std::vector<HostMask> Senders()
{
    struct HostForm {
        const char* before;
        const char* after;
    };
    static const HostForm hosts[] = {
        {"mail", ".company.com"}, {"host-", ".example.com"}, {"10.1.2.", ""},
        {"gateway/web/user/", ""}, {"dsl-", ".isp.example.net"}, {"node", ".cluster.example.org"},
    };
    std::vector<HostMask> senders;
    senders.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        // The divisor has to equal the number of entries in hosts.
        const HostForm& form = hosts[i % 6];
        const std::string number = std::to_string(i);
        const std::string user = (i % 3 ? "~user" : "u") + std::to_string(i % 97);
        senders.emplace_back("Nick" + number, user, form.before + number + form.after);
    }
    return senders;
}

void MatchMasks(benchmark::State& state)
{
    // Built before the timed loop, so making the senders is not measured.
    const std::vector<HostMask> senders = Senders();
    std::size_t matches = 0;
    for (auto _ : state) {
        for (const HostMask& sender : senders)
            for (const std::string& mask : kMasks)
                benchmark::DoNotOptimize(sender.Match(mask));
        // Counts calls to Match, not hits: 10,000 senders by ten masks add 100,000 per pass.
        matches += senders.size() * kMasks.size();
    }
    state.counters["matches/s"] = benchmark::Counter(static_cast<double>(matches), benchmark::Counter::kIsRate);
}
BENCHMARK(MatchMasks);

}  // namespace

BENCHMARK_MAIN();
