// The text of the nick column: a nick decorated by the kind of its line, or
// the kind's label in marks when the line has no nick.
#pragma once

#include "irc/IrcEvent.h"

#include <optional>
#include <string>
#include <string_view>

// An absent nick gives «label», or "*" for a kind without one. An empty nick
// is a nick: with EvNormal it gives "<>".
std::string DecorateNick(std::optional<std::string_view> nick, TIRCEvent kind);
