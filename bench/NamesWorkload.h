// The nick-list workload both names benchmarks feed: a 10,000-member names
// burst, then churn on that channel. Each round's members have names of
// their own, so a program can run several rounds in one connection.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

constexpr int kMembers = 10000;
constexpr int kJoins = 5000;
constexpr int kParts = 5000;
constexpr int kQuits = 5000;
constexpr int kNicks = 1000;
constexpr int kOps = 1000;
constexpr std::size_t kNamesLineBytes = 400;

struct Phase {
    const char* name;
    std::vector<std::string> lines;
};

inline std::string Member(char round, int i)
{
    char nick[16];
    std::snprintf(nick, sizeof nick, "%cuser%05d", round, i);
    return nick;
}

// A few owners and operators, some voiced, the rest plain.
inline std::string Prefixed(char round, int i)
{
    if (i % 500 == 0)
        return "~@" + Member(round, i);
    if (i % 50 == 0)
        return "@" + Member(round, i);
    if (i % 10 == 0)
        return "+" + Member(round, i);
    return Member(round, i);
}

// 353 lines of about kNamesLineBytes, then the 366.
inline Phase NamesBurst(char round, const std::string& channel)
{
    const std::string head = ":irc.example.org 353 me = " + channel + " :";
    Phase burst{"names burst (10,000 members)", {}};
    std::string line = head;
    for (int i = 0; i < kMembers; ++i) {
        const std::string name = Prefixed(round, i);
        if (line.size() + name.size() + 1 > kNamesLineBytes) {
            burst.lines.push_back(line);
            line = head;
        }
        if (line.size() > head.size())
            line += ' ';
        line += name;
    }
    burst.lines.push_back(line);
    burst.lines.push_back(":irc.example.org 366 me " + channel + " :End of NAMES list");
    return burst;
}

// The own joins of three small channels, to be open during the quits.
inline std::vector<std::string> OtherChannels(char round)
{
    std::vector<std::string> lines;
    for (const std::string other : {"#a", "#b", "#c"}) {
        const std::string name = other + round;
        lines.push_back(":me!u@me.host JOIN " + name);
        lines.push_back(":irc.example.org 353 me = " + name + " :@me someone else");
        lines.push_back(":irc.example.org 366 me " + name + " :End of NAMES list");
    }
    return lines;
}

// Joins and parts of newcomers; quits, nick changes and ops among the
// burst's members. Run in that order.
struct ChurnPhases {
    Phase joins, parts, quits, nicks, ops;
};

inline ChurnPhases Churn(char round, const std::string& channel)
{
    const std::string joiner = std::string(1, round) + "join";
    Phase joins{"joins", {}};
    Phase parts{"parts", {}};
    for (int i = 0; i < kJoins; ++i)
        joins.lines.push_back(":" + joiner + std::to_string(i) + "!u@host" + std::to_string(i) + ".example.org JOIN "
                              + channel);
    for (int i = 0; i < kParts; ++i)
        parts.lines.push_back(":" + joiner + std::to_string(i) + "!u@host" + std::to_string(i) + ".example.org PART "
                              + channel + " :bye");
    Phase quits{"quits (four channels open)", {}};
    for (int i = 0; i < kQuits; ++i)
        quits.lines.push_back(":" + Member(round, i * 2 + 1) + "!u@h.example.org QUIT :Client closed connection");
    Phase nicks{"nick changes", {}};
    for (int i = 0; i < kNicks; ++i)
        nicks.lines.push_back(":" + Member(round, i * 2) + "!u@h NICK " + round + "renamed" + std::to_string(i));
    Phase ops{"+o", {}};
    for (int i = 0; i < kOps; ++i)
        ops.lines.push_back(":op!o@h MODE " + channel + " +o " + Member(round, kNicks * 2 + i * 2));
    return {joins, parts, quits, nicks, ops};
}
