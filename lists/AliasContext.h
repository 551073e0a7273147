// What an alias needs from the command interpreter that invoked it: the
// server window and the target window (channel, query or none) the command
// was typed in.
#pragma once

#include "irc/IrcEvent.h"

#include <string>
#include <string_view>

class AliasContext {
public:
    virtual ~AliasContext() = default;

    // Runs one command line (no leading "/") for the same server and target
    // windows. May invoke aliases again.
    virtual void ExecuteCommand(const std::string& line) = 0;
    // Prints in the connection's current window; an empty label shows none.
    virtual void PrintToCurrent(std::string_view label, std::string_view text, TIRCEvent kind) = 0;

protected:
    AliasContext() = default;
    AliasContext(const AliasContext&) = default;
    AliasContext& operator=(const AliasContext&) = default;
};
