#include "platform/Address.h"

#include <arpa/inet.h>

bool ParseAddress(std::string_view text, std::uint32_t& out)
{
    // inet_addr stops at a blank and ignores the rest; take only whole texts.
    if (text.find_first_of(std::string_view(" \t\r\n\v\f\0", 7)) != std::string_view::npos) {
        out = INADDR_NONE;
        return false;
    }
    const std::string terminated(text);
    out = inet_addr(terminated.c_str());
    return out != INADDR_NONE;
}

std::string AddressToString(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}
