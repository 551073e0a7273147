// Small text rules shared by the line handlers and the commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The leading decimal number of a text in 64 bits; 0 when there is none or
// it does not fit.
std::int64_t ToInteger(std::string_view text);

// Seconds since 1970 in local time, in the user's long or short date and time form.
std::string LongDateTime(std::int64_t seconds);
std::string ShortDateTime(std::int64_t seconds);

// "1 hour, 2 minutes, 5 secs"; "0 secs" for 0 or less.
std::string FormatDuration(std::int64_t seconds);

// Without the bytes up to 0x20 at both ends.
std::string_view TrimControls(std::string_view text);

// Rows of at most maxBytes that never end inside a UTF-8 sequence of a
// valid text; an empty text gives one empty row.
std::vector<std::string_view> SplitRows(std::string_view text, std::size_t maxBytes);

// The words from index `from` on, joined by single blanks; empty past the end.
std::string JoinWords(const std::vector<std::string>& words, std::size_t from);

// Every %N of the pattern (N one digit) replaced by words[N], empty past the end.
std::string FillPattern(std::string_view pattern, const std::vector<std::string>& words);

// A nick for display with its user@host, when known: "nick (user@host)".
std::string NickWithUserHost(std::string_view nick, std::string_view userHost);

// One channel to join, with its key (empty for none).
struct JoinChannel {
    std::string name;
    std::string key;
};

// The channels of auto-join entries ("#a", "#b key", "#c,#d k1,k2"), in
// their order; empty names are skipped.
std::vector<JoinChannel> JoinChannels(const std::vector<std::string>& entries);

// The JOIN lines for the channels, as few as fit 512 bytes with their line
// end, whatever the order of keyed and keyless ones: each line names its
// keyed channels first, so that the keys pair with them in order. A
// channel too long for a line goes alone.
std::vector<std::string> JoinLines(const std::vector<JoinChannel>& channels);
