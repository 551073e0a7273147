// Parses every line of the input with one parser, checks what the parser
// promises, and builds every host-mask form of each prefix.
#include "irc/HostMask.h"
#include "irc/IRCParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPrefix(const HostMask& prefix)
{
    Check(prefix.GetNick().find('!') == std::string::npos);
    Check(prefix.GetUser().find('@') == std::string::npos);
    prefix.UserHost();
    prefix.DomainMask();
    const std::string full = prefix.Get();
    // Every ban mask matches the sender it was made from (a ';' would split
    // the mask into alternatives).
    const bool selfMatch = !full.empty() && full.find(';') == std::string::npos;
    for (int kind = 0; kind <= 5; ++kind) {
        const std::string mask = prefix.GetMask(kind);
        if (selfMatch)
            Check(prefix.Match(mask));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    IRCParser parser(nullptr);
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

        const bool accepted = parser.Parse(line);
        Check(accepted == !parser.GetCommand().empty());
        Check(parser.GetCommand().find(' ') == std::string::npos);
        Check(parser.GetCommand().find('\0') == std::string::npos);
        Check(parser.IsNumeric() == (parser.Numeric() > 0));
        for (int i = 0; i + 1 < parser.ParamCount(); ++i)
            Check(parser.GetParam(i).find(' ') == std::string::npos);
        Check(parser.GetParam(parser.ParamCount()).empty());
        CheckPrefix(parser.GetPrefix());
    }
    return 0;
}
