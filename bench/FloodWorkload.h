// A channel flood: lines of about 80 bytes from 37 users, a tenth with
// formatting codes and a tenth with a link.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

inline std::string FloodLines(const std::string& channel, int lines)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(lines) * 90);
    for (int i = 0; i < lines; ++i) {
        const std::string nick = "user" + std::to_string(i % 37);
        bytes += ":" + nick + "!~" + nick + "@host.example.org PRIVMSG " + channel + " :";
        if (i % 10 == 3)
            bytes += "\x02look\x02 at \x03" "04this\x03 line " + std::to_string(i) + ", it has codes in it";
        else if (i % 10 == 7)
            bytes += "see http://www.example.org/page/" + std::to_string(i) + " for it";
        else
            bytes += "line " + std::to_string(i) + " of the flood, some plain words to fill it";
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace bench
