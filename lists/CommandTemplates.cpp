#include "lists/CommandTemplates.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The word number of a digit run; a run too big for int32 counts as 1.
std::size_t WordNumber(std::string_view digits)
{
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > kLimit)
            return 1;
    }
    return static_cast<std::size_t>(value);
}

// Runs over command, copying bytes and handing each "%" with the bytes after
// it to expand(next, rest), which appends its text and returns how many
// bytes after the "%" it used.
template <typename Expand>
std::string ExpandPercents(std::string_view command, Expand&& expand)
{
    std::string result;
    result.reserve(command.size());
    std::size_t done = 0;
    for (;;) {
        const std::size_t percent = command.find('%', done);
        if (percent == std::string_view::npos) {
            result.append(command.substr(done));
            return result;
        }
        result.append(command.substr(done, percent - done));
        if (percent + 1 == command.size())
            return result;
        done = percent + 1 + expand(result, command.substr(percent + 1));
    }
}

}  // namespace

std::string ExpandAliasTemplate(std::string_view command, std::string_view raw, const std::vector<std::string>& words)
{
    return ExpandPercents(command, [&](std::string& result, std::string_view rest) -> std::size_t {
        const char next = rest.front();
        if (next == '%') {
            result += '%';
        } else if (next == 's') {
            result.append(raw);
        } else if (IsDigit(next)) {
            std::size_t length = 1;
            while (length < rest.size() && IsDigit(rest[length]))
                ++length;
            const std::size_t n = WordNumber(rest.substr(0, length));
            if (n >= 1 && n <= words.size())
                result.append(words[n - 1]);
            return length;
        }
        return 1;
    });
}

std::string ExpandDblClickTemplate(std::string_view command, std::string_view value)
{
    return ExpandPercents(command, [&](std::string& result, std::string_view rest) -> std::size_t {
        if (rest.front() == '%')
            result += '%';
        else if (rest.front() == 's')
            result.append(value);
        return 1;
    });
}
