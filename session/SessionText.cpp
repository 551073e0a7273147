#include "session/SessionText.h"

#include "platform/Text.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>

std::int64_t ToInteger(std::string_view text)
{
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

namespace {

std::string LocalDateTime(std::int64_t seconds, QLocale::FormatType format)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds);
    return QLocale::system().toString(time, format).toStdString();
}

}  // namespace

std::string LongDateTime(std::int64_t seconds)
{
    return LocalDateTime(seconds, QLocale::LongFormat);
}

std::string ShortDateTime(std::int64_t seconds)
{
    return LocalDateTime(seconds, QLocale::ShortFormat);
}

std::string_view TrimControls(std::string_view text)
{
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControl(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitRows(std::string_view text, std::size_t maxBytes)
{
    std::vector<std::string_view> rows;
    do {
        std::size_t length = Utf8SafeCutLength(text, maxBytes);
        if (length == 0)
            length = std::min(text.size(), maxBytes);
        rows.push_back(text.substr(0, length));
        text.remove_prefix(length);
    } while (!text.empty());
    return rows;
}

std::string JoinWords(const std::vector<std::string>& words, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from)
            text += ' ';
        text += words[i];
    }
    return text;
}

std::string FillPattern(std::string_view pattern, const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '0');
            if (index < words.size())
                text += words[index];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

std::string NickWithUserHost(std::string_view nick, std::string_view userHost)
{
    std::string text(nick);
    if (!userHost.empty())
        text += " (" + std::string(userHost) + ")";
    return text;
}

std::string FormatDuration(std::int64_t seconds)
{
    if (seconds <= 0)
        return "0 secs";
    struct Part {
        std::int64_t size;
        std::string_view unit;
    };
    static constexpr std::array<Part, 4> kParts = {{{86400, " day"}, {3600, " hour"}, {60, " minute"}, {1, " sec"}}};
    std::string text;
    for (const Part& part : kParts) {
        const std::int64_t count = seconds / part.size;
        seconds %= part.size;
        if (count == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(count) + std::string(part.unit) + (count > 1 ? "s" : "");
    }
    return text;
}
