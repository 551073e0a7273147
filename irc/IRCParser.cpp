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

    std::size_t pos = 0;
    if (!line.empty() && line.front() == ':') {
        pos = 1;
        const std::size_t blank = line.find(' ', 1);
        if (blank != kNone) {
            prefix_.Parse(line.substr(1, blank - 1));
            pos = blank + 1;
        }
    } else {
        prefix_.Clear();
    }

    std::size_t blank = line.find(' ', pos);
    command_.assign(line.substr(pos, blank == kNone ? kNone : blank - pos));
    numeric_ = ReadNumber(command_);

    std::size_t rest = blank == kNone ? kNone : blank + 1;
    while (rest != kNone && rest < line.size()) {
        if (line[rest] == ':') {
            AddParam(line.substr(rest + 1));
            break;
        }
        blank = line.find(' ', rest);
        AddParam(line.substr(rest, blank == kNone ? kNone : blank - rest));
        rest = blank == kNone ? kNone : blank + 1;
    }
    return !command_.empty();
}

const std::string& IRCParser::GetParam(int i) const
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
