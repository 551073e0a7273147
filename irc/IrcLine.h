// One received IRC line split into prefix, command and parameters. No Qt.
#pragma once

#include "irc/HostMask.h"

#include <string>
#include <vector>

class IrcLine {
public:
    // The command read whole as a 32-bit decimal number greater than 0.
    bool IsNumeric() const { return numeric_ > 0; }
    // The command as a number; 0 when it is not one.
    int Numeric() const { return numeric_; }

    // Parameter i from 0; the empty text past the end.
    const std::string& GetParam(int i) const;
    int ParamCount() const { return paramCount_; }
    const std::string& GetCommand() const { return command_; }
    const HostMask& GetPrefix() const { return prefix_; }

protected:
    HostMask prefix_;
    std::string command_;
    // Strings past paramCount_ are kept only for their storage.
    std::vector<std::string> params_;
    int paramCount_ = 0;
    int numeric_ = 0;
};
