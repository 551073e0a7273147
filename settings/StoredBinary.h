// One binary value of a key under the program's root in the store, for the
// windows' placements and column layouts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// key is relative to the root, such as "Forms\MainWin".
std::optional<std::string> ReadStoredBinary(std::string_view key, std::string_view value);
// Writes only when the bytes differ from the stored ones; the store is
// committed at the next pass of the event loop, with every other value
// written in this one.
void WriteStoredBinary(std::string_view key, std::string_view value, const std::string& bytes);
