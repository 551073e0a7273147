// Case-insensitive wildcard matching of texts such as nick!user@host.
// No Qt here: the fuzz targets compile it.
#pragma once

#include <string_view>

// Matches `text` against `pattern`: "*" stands for any run of bytes (the
// empty run included), every other byte, "?" too, is literal and compared
// with ASCII case folding. ";" separates alternatives, the first one that
// matches wins; an empty alternative never matches. An empty pattern never
// matches. `floating` puts an implied "*" before the pattern (before every
// alternative). Works in O(text × pattern) time and allocates nothing.
bool MatchStr(std::string_view text, std::string_view pattern, bool floating = false);

// The same for zero-terminated texts; an absent text or pattern never matches.
bool MatchStr(const char* text, const char* pattern, bool floating = false);
