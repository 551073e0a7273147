#include "irc/IRCParser.h"

#include <charconv>
#include <cstdint>

namespace {

constexpr std::size_t kNone = std::string_view::npos;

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

bool IRCParser::Parse(std::string_view line)
{
    line = line.substr(0, line.find('\0'));
    paramCount_ = 0;
    // A run of blanks is one separator.
    const auto skipBlanks = [&line](std::size_t at) {
        const std::size_t word = line.find_first_not_of(' ', at);
        return word == kNone ? line.size() : word;
    };

    std::size_t pos = 0;
    if (!line.empty() && line.front() == ':') {
        pos = 1;
        const std::size_t blank = line.find(' ', 1);
        if (blank != kNone) {
            prefix_.Parse(line.substr(1, blank - 1));
            pos = skipBlanks(blank);
        }
    } else {
        prefix_.Clear();
    }

    std::size_t blank = line.find(' ', pos);
    command_.assign(line.substr(pos, blank == kNone ? kNone : blank - pos));
    numeric_ = ReadNumber(command_);

    std::size_t rest = blank == kNone ? line.size() : skipBlanks(blank);
    while (rest < line.size()) {
        if (line[rest] == ':') {
            AddParam(line.substr(rest + 1));
            break;
        }
        blank = line.find(' ', rest);
        AddParam(line.substr(rest, blank == kNone ? kNone : blank - rest));
        rest = blank == kNone ? line.size() : skipBlanks(blank);
    }
    return !command_.empty();
}

const std::string& IrcLine::GetParam(int i) const
{
    static const std::string empty;
    return i >= 0 && i < paramCount_ ? params_[i] : empty;
}

void IRCParser::AddParam(std::string_view text)
{
    if (paramCount_ == static_cast<int>(params_.size()))
        params_.emplace_back();
    params_[paramCount_++].assign(text);
}
