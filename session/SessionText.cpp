/*
 * Parses, splits, joins and formats short texts, and builds JOIN commands from auto-join entries.
 * The functions keep no state between calls. Those that return string views point into the
 * caller's text, which must outlive them. JoinChannels and JoinLines form a pair: the first turns
 * the entries into channels with keys, the second packs these into as few lines as fit.
 */
#include "session/SessionText.h"

#include "platform/Text.h"
#include "session/OutgoingLines.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>

std::int64_t ToInteger(std::string_view text)
{
    std::int64_t value = 0;
    // from_chars skips no blanks and takes no plus sign: "12abc" gives 12 and "-3" gives -3, but "
    // 5" and "+5" give 0.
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
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // controls and be trimmed off UTF-8 text.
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
    // The test comes last so that an empty text still gives its one row.
    do {
        // Without a usable safe cut the row is cut at maxBytes, even inside a sequence, so that
        // the loop moves on. This needs a maxBytes above 0.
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
        // Tests the position and not whether text is empty, so an empty first word still gets its
        // blank. From 1, the words a, b, c give "b c".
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
        // Only one digit counts: "%12" is words[1] followed by "2". A % before anything else, or
        // at the end, is copied as it is, and inserted words are not searched for further %N.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '0');
            if (index < words.size())
                text += words[index];
            // Skips the digit even when there is no such word, so an unfilled %N leaves nothing
            // behind.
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
        // Each part takes its whole units and leaves the remainder to the next. 90000 is 1 day
        // with 3600 left, then 1 hour with 0 left, and the zero parts are skipped: "1 day, 1
        // hour". As seconds is above 0 here, at least one part is written.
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

namespace {

// Comma-separated names, empty ones left out.
std::vector<std::string_view> CommaList(std::string_view text)
{
    std::vector<std::string_view> items;
    while (!text.empty()) {
        const std::size_t comma = std::min(text.find(','), text.size());
        if (comma > 0)
            items.push_back(text.substr(0, comma));
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return items;
}

}  // namespace

std::vector<JoinChannel> JoinChannels(const std::vector<std::string>& entries)
{
    std::vector<JoinChannel> channels;
    for (const std::string& entry : entries) {
        const std::string_view trimmed = TrimControls(entry);
        // The first blank ends the names and the next one after the keys ends those; further words
        // are ignored. An entry without a blank has an empty rest and so no keys.
        const std::size_t blank = std::min(trimmed.find(' '), trimmed.size());
        const std::string_view rest = TrimControls(trimmed.substr(blank));
        const std::vector<std::string_view> names = CommaList(trimmed.substr(0, blank));
        const std::vector<std::string_view> keys = CommaList(rest.substr(0, std::min(rest.find(' '), rest.size())));
        // Names and keys pair by position. Names beyond the last key get none, so "#a,#b k1" gives
        // #a the key k1 and #b no key; surplus keys are dropped.
        for (std::size_t i = 0; i < names.size(); ++i)
            channels.push_back({std::string(names[i]), i < keys.size() ? std::string(keys[i]) : std::string()});
    }
    return channels;
}

std::vector<std::string> JoinLines(const std::vector<JoinChannel>& channels)
{
    // "JOIN " + keyed names + "," + keyless names + " " + keys within 510
    // bytes; a channel too long for that goes alone.
    const auto listed = [](std::size_t list, std::size_t item) { return list + (list == 0 ? 0 : 1) + item; };
    // The sizes exclude the CR LF. For "JOIN #b,#a k" this is 5 + 2 + 1 + 2 + 1 + 1 = 12.
    const auto length = [](std::size_t keyed, std::size_t keyless, std::size_t keys) {
        return 5 + keyed + (keyed != 0 && keyless != 0 ? 1 : 0) + keyless + (keys == 0 ? 0 : 1 + keys);
    };
    std::vector<std::string> lines;
    std::string keyed;
    std::string keyless;
    std::string keys;
    // Does nothing while no names are collected, so a first channel that is too long by itself
    // does not cause an empty JOIN.
    const auto endLine = [&] {
        if (keyed.empty() && keyless.empty())
            return;
        const std::string names = keyed + (keyed.empty() || keyless.empty() ? "" : ",") + keyless;
        lines.push_back("JOIN " + names + (keys.empty() ? std::string() : " " + keys));
        keyed.clear();
        keyless.clear();
        keys.clear();
    };
    const auto append = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : ",") + item; };
    for (const JoinChannel& channel : channels) {
        const bool hasKey = !channel.key.empty();
        // The line's length if this channel joined it, with the commas it would bring; a key is
        // counted along with its name.
        const std::size_t grown =
            hasKey ? length(listed(keyed.size(), channel.name.size()), keyless.size(),
                            listed(keys.size(), channel.key.size()))
                   : length(keyed.size(), listed(keyless.size(), channel.name.size()), keys.size());
        // The channel then starts the next line without another length check, which is how an
        // overlong one gets a line to itself.
        if (grown > kMaxOutgoingLine)
            endLine();
        if (hasKey) {
            append(keyed, channel.name);
            append(keys, channel.key);
        } else {
            append(keyless, channel.name);
        }
    }
    // The last line is still being collected when the loop ends.
    endLine();
    return lines;
}
