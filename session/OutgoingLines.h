// The one gate of every line Velko sends, queued or written at once.
//
// A PRIVMSG or NOTICE is cut into pieces of whole UTF-8 characters that
// keep the line the server relays (":" + mask + " " + line + CR LF) within
// 512 bytes; a CTCP body (an ACTION among them) keeps its 0x01 bytes and
// its word on every piece. Any other line that would pass 512 bytes with
// its CR LF loses the end of its trailing text (after " :"), at a whole
// character; without a trailing text to cut it is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest line Velko writes, without its CR LF.
inline constexpr std::size_t kMaxOutgoingLine = 510;
// Each message piece holds at least this many bytes of text, so that a huge
// mask still lets pieces advance; the written line stays within bounds.
inline constexpr std::size_t kMinMessagePiece = 64;

// The lines that carry `line` (already cut at its line end), for an own
// mask of maskLength bytes; none when it is refused.
std::vector<std::string> OutgoingLines(std::string_view line, std::size_t maskLength);

// The Error line that tells of a refused line.
std::string RefusedLineText(std::string_view line);
