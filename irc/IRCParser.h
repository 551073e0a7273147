// Splits one received IRC line into an IrcMessage. Keeps no state. No Qt.
#pragma once

#include "irc/IrcMessage.h"

#include <optional>
#include <string_view>

// The line without a leading "@tags" section (IRCv3 message tags) and the
// blanks after it; the line as it is when it has none.
std::string_view WithoutTags(std::string_view line);

class IRCParser {
public:
    // Parses a line without its line end; it ends at its first NUL. A
    // leading "@tags" section is skipped: the line is read as its untagged
    // form. A run of blanks separates two words and trailing blanks give no
    // parameter; the trailing parameter after ':' is kept exactly. A line
    // starting with ':' and holding no blank takes previousPrefix, the
    // prefix of the line before it. None for an empty command (a line
    // starting with a blank, tags alone): the caller drops the line.
    static std::optional<IrcMessage> Parse(std::string_view line, const HostMask& previousPrefix = {});
};
