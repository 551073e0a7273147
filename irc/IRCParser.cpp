/*
 * Parse reads a line from left to right: tags are cut off, then come an optional prefix, the
 * command and the parameters, with one position moving forward through the view. The pieces are
 * copied into an IrcMessage, so the result does not depend on the caller's buffer. The message
 * works out its numeric value once, when it is built. For ":n!u@h PRIVMSG #c :hi  there" the
 * parameters are "#c" and "hi  there", the second with both blanks kept.
 */
#include "irc/IRCParser.h"

#include <charconv>
#include <cstdint>

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The number must fill the whole command: "001" gives 1, while "12a", an empty command and a value
// too large for 32 bits give 0.
int ReadNumber(std::string_view command)
{
    std::int32_t value = 0;
    const char* end = command.data() + command.size();
    const auto [stop, error] = std::from_chars(command.data(), end, value);
    if (error != std::errc() || stop != end)
        return 0;
    return value;
}

}  // namespace

// numeric_ is read from the member command_, since the argument has been moved from by then. This
// relies on command_ being declared before numeric_ in the class.
IrcMessage::IrcMessage(HostMask prefix, std::string command, std::vector<std::string> params)
    : prefix_(std::move(prefix)), command_(std::move(command)), params_(std::move(params)),
      numeric_(ReadNumber(command_))
{
}

const std::string& IrcMessage::GetParam(int i) const
{
    // The result is a reference, so the empty text has to outlive the call.
    static const std::string empty;
    return i >= 0 && i < ParamCount() ? params_[static_cast<std::size_t>(i)] : empty;
}

std::string_view WithoutTags(std::string_view line)
{
    if (line.empty() || line.front() != '@')
        return line;
    const std::size_t blank = line.find(' ');
    // Tags alone leave nothing to read; Parse then finds an empty command and gives no message.
    if (blank == kNone)
        return line.substr(line.size());
    const std::size_t rest = line.find_first_not_of(' ', blank);
    return line.substr(rest == kNone ? line.size() : rest);
}

std::optional<IrcMessage> IRCParser::Parse(std::string_view line, const HostMask& previousPrefix)
{
    line = WithoutTags(line.substr(0, line.find('\0')));
    // A run of blanks is one separator.
    const auto skipBlanks = [&line](std::size_t at) {
        const std::size_t word = line.find_first_not_of(' ', at);
        return word == kNone ? line.size() : word;
    };

    HostMask prefix;
    std::size_t pos = 0;
    if (!line.empty() && line.front() == ':') {
        pos = 1;
        const std::size_t blank = line.find(' ', 1);
        if (blank != kNone) {
            prefix.Parse(line.substr(1, blank - 1));
            pos = skipBlanks(blank);
        } else {
            // pos stays at 1, so the word after ':' is read as the command.
            prefix = previousPrefix;
        }
    }

    std::size_t blank = line.find(' ', pos);
    std::string command(line.substr(pos, blank == kNone ? kNone : blank - pos));
    if (command.empty())
        return std::nullopt;

    std::vector<std::string> params;
    std::size_t rest = blank == kNone ? line.size() : skipBlanks(blank);
    while (rest < line.size()) {
        // Only a ':' at the start of a word opens the trailing parameter; in "a:b" it is plain
        // text. A lone ':' gives an empty parameter.
        if (line[rest] == ':') {
            params.emplace_back(line.substr(rest + 1));
            break;
        }
        blank = line.find(' ', rest);
        params.emplace_back(line.substr(rest, blank == kNone ? kNone : blank - rest));
        rest = blank == kNone ? line.size() : skipBlanks(blank);
    }
    return IrcMessage(std::move(prefix), std::move(command), std::move(params));
}
