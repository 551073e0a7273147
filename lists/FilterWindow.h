// The window a filtered line is being added to, as the message filters see
// it, and what the filters ask of it.
#pragma once

#include "irc/IrcEvent.h"

#include <optional>
#include <string>
#include <string_view>

enum class FilterWindowKind { Server, Channel, Query, Other };

class FilterHost {
public:
    virtual ~FilterHost() = default;

    // Shows the line in the active window too, unless that is the window
    // the line is being added to.
    virtual void ShowInActiveWindow(std::optional<std::string_view> nick, std::string_view text, TIRCEvent kind) = 0;
    // Flashes the program's task-bar button.
    virtual void FlashApp() = 0;

protected:
    FilterHost() = default;
    FilterHost(const FilterHost&) = default;
    FilterHost& operator=(const FilterHost&) = default;
};

struct FilterWindow {
    FilterWindowKind kind = FilterWindowKind::Other;
    std::string caption;         // bytes, as shown
    FilterHost* host = nullptr;  // null: print-active and flash do nothing
};
