// Line parsing speed over a realistic mix of received lines.
#include "irc/IRCParser.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The lines carry no line ending, as Parse is given single lines that are already cut.
std::vector<std::string> MixOfLines()
{
    // A long names reply with 100 nicks. The test for 7 comes before the one for 5, so nick5 gets
    // "+", nick7 gets "@", and nick35, which fits both, gets "@".
    std::string names = ":irc.example.org 353 me = #velko :";
    for (int i = 0; i < 100; ++i)
        names += (i % 7 == 0 ? "@" : i % 5 == 0 ? "+" : "") + std::string("nick") + std::to_string(i) + " ";
    return {
        ":alice!~alice@host-1.example.com PRIVMSG #velko :has anyone tried the new build yet?",
        ":bob!bob@10.1.2.3 PRIVMSG #velko :yes, it works fine here",
        ":carol!~c@gateway/web/user PRIVMSG me :\x01VERSION\x01",
        ":dave!d@d.example.net NOTICE me :hello there",
        ":irc.example.org 005 me CHANTYPES=# EXCEPTS INVEX CHANMODES=eIbq,k,flj,CFLMPQScgimnprstz "
        "CHANLIMIT=#:120 PREFIX=(ov)@+ MAXLIST=bqeI:100 MODES=4 NETWORK=Example KNOCK "
        "STATUSMSG=@+ CALLERID=g :are supported by this server",
        names,
        "PING :irc.example.org",
        ":erin!erin@e.example.org JOIN #velko",
    };
}

void ParseMix(benchmark::State& state)
{
    const std::vector<std::string> lines = MixOfLines();
    std::size_t parsed = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            // The result is read without a check, so each line added to the mix must be one that
            // Parse accepts.
            const std::optional<IrcMessage> message = IRCParser::Parse(line);
            benchmark::DoNotOptimize(message->ParamCount());
        }
        // Counted once per pass, outside the inner loop: eight lines each time.
        parsed += lines.size();
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(parsed), benchmark::Counter::kIsRate);
}
BENCHMARK(ParseMix);

}  // namespace

BENCHMARK_MAIN();
