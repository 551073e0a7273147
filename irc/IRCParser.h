// Splits one received IRC line into prefix, command and parameters. No Qt.
//
// The parsed state lasts until the next Parse: a handler that runs a nested
// event loop copies what it keeps first.
#pragma once

#include "irc/HostMask.h"

#include <string>
#include <string_view>
#include <vector>

class ServerConnection;

class IRCParser {
public:
    explicit IRCParser(ServerConnection* owner) : owner_(owner) {}

    // Parses a line without its line end; it ends at its first NUL. A run of
    // blanks separates two words and trailing blanks give no parameter; the
    // trailing parameter after ':' is kept exactly. A line starting with ':'
    // and holding no blank keeps the previous prefix. Returns false for an
    // empty command (a line starting with a blank): the caller drops it.
    bool Parse(std::string_view line);

    // The command read whole as a 32-bit decimal number greater than 0.
    bool IsNumeric() const { return numeric_ > 0; }
    // The command as a number; 0 when it is not one.
    int Numeric() const { return numeric_; }

    // Parameter i from 0; the empty text past the end.
    const std::string& GetParam(int i) const;
    int ParamCount() const { return paramCount_; }
    const std::string& GetCommand() const { return command_; }
    const HostMask& GetPrefix() const { return prefix_; }
    ServerConnection* GetOwner() const { return owner_; }

private:
    void AddParam(std::string_view text);

    ServerConnection* owner_;
    HostMask prefix_;
    std::string command_;
    // Strings past paramCount_ are kept only for their storage.
    std::vector<std::string> params_;
    int paramCount_ = 0;
    int numeric_ = 0;
};
