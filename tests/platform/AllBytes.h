// Every byte value once, in order: a text no escaping may lose.
#pragma once

#include <string>

inline std::string AllBytes()
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}
