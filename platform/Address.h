// IPv4 address text conversion. No Qt here: the fuzz targets compile it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Converts a dotted address (also the a.b.c, a.b and a forms) to network
// order. `out` always receives the result, 0xFFFFFFFF for a text that does
// not convert; so the all-ones address counts as not converting.
bool ParseAddress(std::string_view text, std::uint32_t& out);

// Dotted text of an address in network order.
std::string AddressToString(std::uint32_t address);
