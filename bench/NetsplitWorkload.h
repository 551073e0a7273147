// A netsplit after the connect burst: a tenth of the burst's users (every
// tenth user number that is a member somewhere) QUIT in one write, then
// rejoin each channel they were in.
#pragma once

#include "bench/BurstWorkload.h"

#include <string>
#include <vector>

namespace bench {

// For each user number of the burst, the channels it is a member of, in
// channel order (as ConnectBurst fills them).
inline std::vector<std::vector<int>> BurstMemberships(int channels, int members)
{
    std::vector<std::vector<int>> channelsOf(kBurstUsers);
    for (int c = 0; c < channels; ++c)
        for (int m = 1; m < members; ++m)
            channelsOf[static_cast<std::size_t>(BurstMember(c, m))].push_back(c);
    return channelsOf;
}

inline bool SplitsOff(int user)
{
    return user % 10 == 0;
}

// The QUITs of the users that split off, one line each.
inline std::string NetsplitQuits(int channels, int members, int* quits = nullptr)
{
    const std::vector<std::vector<int>> channelsOf = BurstMemberships(channels, members);
    std::string bytes;
    int count = 0;
    for (int u = 0; u < kBurstUsers; ++u) {
        if (!SplitsOff(u) || channelsOf[static_cast<std::size_t>(u)].empty())
            continue;
        const std::string nick = BurstUser(u);
        bytes += ":" + nick + "!u@" + nick + ".example.org QUIT :irc.example.org split.example.org\r\n";
        ++count;
    }
    if (quits)
        *quits = count;
    return bytes;
}

// The same users joining each of their channels again, channel by channel
// as a server relays the merge.
inline std::string NetsplitRejoins(int channels, int members, int* joins = nullptr)
{
    const std::vector<std::vector<int>> channelsOf = BurstMemberships(channels, members);
    std::vector<std::vector<int>> rejoining(static_cast<std::size_t>(channels));
    for (int u = 0; u < kBurstUsers; ++u)
        if (SplitsOff(u))
            for (const int c : channelsOf[static_cast<std::size_t>(u)])
                rejoining[static_cast<std::size_t>(c)].push_back(u);
    std::string bytes;
    int count = 0;
    for (int c = 0; c < channels; ++c) {
        for (const int u : rejoining[static_cast<std::size_t>(c)]) {
            const std::string nick = BurstUser(u);
            bytes += ":" + nick + "!u@" + nick + ".example.org JOIN " + BurstChannel(c) + "\r\n";
            ++count;
        }
    }
    if (joins)
        *joins = count;
    return bytes;
}

}  // namespace bench
