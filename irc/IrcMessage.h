// One received IRC line as a value: prefix, command and parameters. Whoever
// holds one holds it whole; nothing parsed later changes it. No Qt.
#pragma once

#include "irc/HostMask.h"

#include <string>
#include <utility>
#include <vector>

class IrcMessage {
public:
    IrcMessage() = default;
    IrcMessage(HostMask prefix, std::string command, std::vector<std::string> params);

    // The command read whole as a 32-bit decimal number greater than 0.
    bool IsNumeric() const { return numeric_ > 0; }
    // The command as a number; 0 when it is not one.
    int Numeric() const { return numeric_; }

    // Parameter i from 0; the empty text past the end.
    const std::string& GetParam(int i) const;
    int ParamCount() const { return static_cast<int>(params_.size()); }
    const std::vector<std::string>& Params() const { return params_; }
    const std::string& GetCommand() const { return command_; }
    const HostMask& GetPrefix() const { return prefix_; }

private:
    HostMask prefix_;
    std::string command_;
    std::vector<std::string> params_;
    int numeric_ = 0;
};
