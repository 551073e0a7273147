// Parses every line of the input with one parser, checks what the parser
// promises against a plain character walk of the same grammar, and builds
// every host-mask form of each prefix.
#include "irc/HostMask.h"
#include "irc/IRCParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The line as words between runs of blanks: an optional "@tags" word that
// is skipped, an optional ":prefix", the command, then parameters up to one
// that starts with ':', which takes the rest of the line as it is.
struct Reference {
    std::optional<std::string> prefix;  // none: a line without ':' and a blank keeps the old one
    std::string command;
    std::vector<std::string> params;
};

Reference Walk(std::string_view line)
{
    Reference split;
    std::size_t i = 0;
    const auto word = [&] {
        std::string text;
        while (i < line.size() && line[i] != ' ')
            text += line[i++];
        return text;
    };
    const auto blanks = [&] {
        while (i < line.size() && line[i] == ' ')
            ++i;
    };
    if (!line.empty() && line[0] == '@') {
        word();
        blanks();
        line = line.substr(i);
        i = 0;
    }
    if (!line.empty() && line[0] == ':') {
        ++i;
        if (line.find(' ') != std::string_view::npos) {
            split.prefix = word();
            blanks();
        }
    } else {
        split.prefix = std::string();
    }
    split.command = word();
    blanks();
    while (i < line.size()) {
        if (line[i] == ':') {
            split.params.emplace_back(line.substr(i + 1));
            break;
        }
        split.params.push_back(word());
        blanks();
    }
    return split;
}

void CheckAgainstWalk(const IrcMessage& parser, std::string_view line)
{
    const Reference expected = Walk(line.substr(0, line.find('\0')));
    Check(parser.GetCommand() == expected.command);
    Check(parser.ParamCount() == static_cast<int>(expected.params.size()));
    for (int i = 0; i < parser.ParamCount(); ++i)
        Check(parser.GetParam(i) == expected.params[static_cast<std::size_t>(i)]);
    if (expected.prefix)
        Check(parser.GetPrefix().Get() == HostMask(*expected.prefix).Get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    HostMask previous;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

        const std::optional<IrcMessage> message = IRCParser::Parse(line, previous);
        if (!message) {
            Check(Walk(line.substr(0, line.find('\0'))).command.empty());
            continue;
        }
        const IrcMessage& parser = *message;
        previous = parser.GetPrefix();
        Check(!parser.GetCommand().empty());
        Check(parser.GetCommand().find(' ') == std::string::npos);
        Check(parser.GetCommand().find('\0') == std::string::npos);
        Check(parser.IsNumeric() == (parser.Numeric() > 0));
        // Only the last parameter may hold a blank or be empty.
        for (int i = 0; i + 1 < parser.ParamCount(); ++i)
            Check(parser.GetParam(i).find(' ') == std::string::npos && !parser.GetParam(i).empty());
        CheckAgainstWalk(parser, line);
        Check(parser.GetParam(parser.ParamCount()).empty());
        CheckPrefix(parser.GetPrefix());
    }
    return 0;
}
