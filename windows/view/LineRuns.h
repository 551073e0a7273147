// Walking one wrapped line run by run: codes change the state between runs
// of text bytes.
#pragma once

#include "irc/FormattingCodes.h"
#include "windows/view/DrawState.h"

#include <cstddef>
#include <string_view>

// onRun(run, strippedOffset) sees each run in the state it is drawn in and
// returns false to stop the walk. state is left where the walk stopped.
template <typename OnRun>
void ForEachRun(std::string_view line, DrawState& state, const DrawBase& base, OnRun&& onRun)
{
    std::size_t i = 0;
    std::size_t stripped = 0;
    while (i < line.size()) {
        if (!IsTextByte(line[i])) {
            i = ApplyCode(state, base, line, i);
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && IsTextByte(line[i]))
            ++i;
        if (!onRun(line.substr(start, i - start), stripped))
            return;
        stripped += i - start;
    }
}
