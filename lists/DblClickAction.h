// What a double-click on the nick list, a channel, a query or a server
// window does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class DblClickHost;
class Registry;

// Any other kind does nothing.
enum DblClickKind : std::uint8_t { DblClickDefault = 0, DblClickOpenQuery = 1, DblClickCallCommand = 2 };

class DblClickAction {
public:
    void Assign(const DblClickAction& other) { *this = other; }

    // Command with "%s" replaced by the value (ExpandDblClickTemplate).
    std::string Expand(std::string_view value) const;

    // A nick of a channel's nick list: "WHOIS nick", the nick's query, or
    // the command.
    void PerformOnNick(DblClickHost& host, std::string_view nick) const;
    // A channel window's text: its properties dialog, or the command.
    void PerformOnChannel(DblClickHost& host, std::string_view channel) const;
    // A query window's text: "WHOIS partner", or the command.
    void PerformOnQuery(DblClickHost& host, std::string_view partner) const;
    // A server window's text: "RAW LUSERS", or the command with the host
    // name of the window's server settings.
    void PerformOnServer(DblClickHost& host, std::string_view serverHost) const;

    // "Action" (its low byte) and "Command" under the key; a missing key
    // changes nothing.
    void Load(Registry& registry, std::string_view key);
    void Save(Registry& registry, std::string_view key) const;

    std::uint8_t Kind = DblClickDefault;
    std::string Command;
};
