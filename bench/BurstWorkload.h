// The workloads of windows made by the server: a bouncer's replay of many
// channels, JOINs forced on the client, a storm of private messages from
// new senders, and renames. Each takes the client's nick.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

constexpr int kBurstUsers = 30000;

inline std::string BurstUser(int i)
{
    char nick[16];
    std::snprintf(nick, sizeof nick, "u%05d", i);
    return nick;
}

inline std::string BurstChannel(int i)
{
    return "#chan" + std::to_string(i);
}

// For each channel the own JOIN, its topic (332 and 333), the members in
// 353 lines of about 400 bytes (1 in 25 an operator, 1 in 25 voiced, the
// own nick first) and the 366. Members are drawn from kBurstUsers users.
// The user number of member m (from 1) of channel c: a stride prime to the
// pool, so the members of a channel are distinct.
inline int BurstMember(int c, int m)
{
    return (c * 7919 + m * 13) % kBurstUsers;
}

inline std::string ConnectBurst(const std::string& nick, int channels, int members)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(channels) * (static_cast<std::size_t>(members) * 9 + 400));
    for (int c = 0; c < channels; ++c) {
        const std::string name = BurstChannel(c);
        bytes += ":" + nick + "!u@me.host JOIN " + name + "\r\n";
        bytes += ":irc.example.org 332 " + nick + " " + name + " :Welcome to " + name +
                 ", the topic of this channel, with a link http://www.example.org/" + std::to_string(c) + "\r\n";
        bytes += ":irc.example.org 333 " + nick + " " + name + " setter!u@setter.host 1700000000\r\n";
        const std::string head = ":irc.example.org 353 " + nick + " = " + name + " :";
        std::string line = head + nick;
        for (int m = 1; m < members; ++m) {
            const int user = BurstMember(c, m);
            std::string member = BurstUser(user);
            if (m % 25 == 0)
                member = "@" + member;
            else if (m % 25 == 1)
                member = "+" + member;
            if (line.size() + member.size() + 1 > 400) {
                bytes += line + "\r\n";
                line = head;
            } else {
                line += ' ';
            }
            line += member;
        }
        bytes += line + "\r\n";
        bytes += ":irc.example.org 366 " + nick + " " + name + " :End of /NAMES list.\r\n";
    }
    return bytes;
}

// JOINs of the own nick to new channels, nothing else: as services or a
// bouncer force them. The tag keeps rounds apart.
inline std::string ForcedJoins(const std::string& nick, int channels, const std::string& tag)
{
    std::string bytes;
    for (int c = 0; c < channels; ++c)
        bytes += ":" + nick + "!u@me.host JOIN #" + tag + std::to_string(c) + "\r\n";
    return bytes;
}

// One private message from each of that many new senders.
inline std::string QueryStorm(const std::string& nick, int senders, const std::string& tag)
{
    std::string bytes;
    for (int i = 0; i < senders; ++i)
        bytes += ":" + tag + std::to_string(i) + "!u@host" + std::to_string(i) + " PRIVMSG " + nick +
                 " :hello there, a line from a new sender\r\n";
    return bytes;
}

// The own JOIN of the channel, then for each round someone joins it, takes
// a new nick and leaves: 3 lines a round.
inline std::string RenameRounds(const std::string& nick, int rounds, const std::string& tag)
{
    const std::string channel = "#" + tag;
    std::string bytes = ":" + nick + "!u@me.host JOIN " + channel + "\r\n";
    for (int i = 0; i < rounds; ++i) {
        const std::string before = tag + "a" + std::to_string(i);
        const std::string after = tag + "b" + std::to_string(i);
        bytes += ":" + before + "!u@h JOIN " + channel + "\r\n";
        bytes += ":" + before + "!u@h NICK :" + after + "\r\n";
        bytes += ":" + after + "!u@h PART " + channel + "\r\n";
    }
    return bytes;
}

}  // namespace bench
