// What a double-click on the nick list, a channel, a query or a server
// window does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Registry;

enum DblClickKind : std::uint8_t { DblClickDefault = 0, DblClickOpenQuery = 1, DblClickCallCommand = 2 };

class DblClickAction {
public:
    void Assign(const DblClickAction& other) { *this = other; }

    // "Action" and "Command" under the key; a missing key changes nothing.
    void Load(Registry& registry, std::string_view key);
    void Save(Registry& registry, std::string_view key) const;

    std::uint8_t Kind = DblClickDefault;
    std::string Command;
};
