// Splits one received IRC line into prefix, command and parameters. No Qt.
//
// The parser is the line it parsed last, until the next Parse: a handler
// that runs a nested event loop copies what it keeps first.
#pragma once

#include "irc/IrcLine.h"

#include <string_view>

class IRCParser : public IrcLine {
public:
    // Parses a line without its line end; it ends at its first NUL. A run of
    // blanks separates two words and trailing blanks give no parameter; the
    // trailing parameter after ':' is kept exactly. A line starting with ':'
    // and holding no blank keeps the previous prefix. Returns false for an
    // empty command (a line starting with a blank): the caller drops it.
    bool Parse(std::string_view line);

private:
    void AddParam(std::string_view text);
};
