// Lines a hostile server might send: templates about channels, members,
// modes, queries, CTCP and DCC offers, a quarter of them mutated (cut,
// a byte inserted or dropped, a part repeated, a long tail of bytes).
// The same seed gives the same lines.
#pragma once

#include <cstddef>
#include <random>
#include <string>

// Every random choice draws from the one engine in random_, so an added or removed draw changes
// all later lines for a given seed. How uniform_int_distribution maps engine output is left to the
// standard library, so a seed that shows a failure is best replayed with the same toolchain.
class HostileLines {
public:
    explicit HostileLines(unsigned seed) : random_(seed) {}

    // The line carries no added line ending, but random bytes may put a CR or LF inside it, and a
    // cut at position 0 makes it empty.
    std::string Next()
    {
        std::string line = Template();
        if (Chance(4))
            Mutate(line);
        return line;
    }

private:
    // True once in oneIn calls on average: Chance(4) draws 0 to 3 and hits on 0. oneIn must be at
    // least 1.
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(random_) == 0; }

    // Taking the array by reference lets N be deduced, so a table can grow without a count to keep
    // in step.
    template <std::size_t N>
    const char* Pick(const char* const (&items)[N])
    {
        return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random_)];
    }

    // Draws from 1 to 255, so no NUL appears but control bytes and invalid UTF-8 do. The draw is
    // an int because the distribution is not defined for char types.
    std::string Bytes(std::size_t count)
    {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes += static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random_));
        return bytes;
    }

    std::string Nick()
    {
        // Pairs such as "a" and "A" or "c[]" and "c{}" are the same nick under the IRC case rules;
        // others hold separators that break up a source or a parameter list.
        static constexpr const char* kNicks[] = {"me", "ME", "a", "A", "b", "c[]", "c{}", "~q", "@x", "+",
                                                 "", "a b", "n\rick", "n\x01", "me!u@h", "x:y"};
        return Chance(10) ? Bytes(std::uniform_int_distribution<std::size_t>(0, 40)(random_)) : Pick(kNicks);
    }

    std::string Channel()
    {
        static constexpr const char* kChannels[] = {"#c", "#C", "#d", "&e", "#", "#c,#d", "c", "", "#\x02x"};
        return Pick(kChannels);
    }

    std::string Source() { return Nick() + "!" + Pick(kUsers) + "@" + Pick(kHosts); }

    std::string Modes()
    {
        static constexpr const char* kModes[] = {"+o", "-o", "+ov-v", "+qaohv", "+lk", "-lk", "+b", "-b", "+k",
                                                 "-k", "ntk", "+", "-", "+-+-", "+zzzz", "+l", "+ooooooooooooo"};
        std::string modes = Pick(kModes);
        // Adds 0 to 5 parameters without regard to the mode letters, so there may be too few or
        // too many. About a third are numbers, up to 2^40 and thus beyond 32 bits.
        for (int i = std::uniform_int_distribution<int>(0, 5)(random_); i > 0; --i)
            modes += " " + (Chance(3) ? std::to_string(std::uniform_int_distribution<long long>(-5, 1LL << 40)(random_))
                                      : Nick());
        return modes;
    }

    // Returns only the body of a request; Template puts the \x01 marks around it.
    std::string Ctcp()
    {
        static constexpr const char* kRequests[] = {"VERSION", "PING", "PING 12 34", "TIME", "FINGER", "SOURCE",
                                                    "USERINFO", "CLIENTINFO", "PAGE", "ACTION waves", "ACTION",
                                                    "DCC", "DCC CHAT", "", "\x01"};
        static constexpr const char* kFiles[] = {"x.txt", "../x", "/etc/passwd", "..\\x", ".hidden", "", "..",
                                                 "a\x01b", "\"q\"", "x/../../y", "."};
        // DCC writes an IPv4 address as one decimal number: 2130706433 is 127 * 2^24 + 1, or
        // 127.0.0.1. 4294967296 is one more than 32 bits can hold.
        static constexpr const char* kAddresses[] = {"0", "abc", "4294967295", "4294967296", "3758096385",
                                                     "2130706433", "16777343", "-1", "", "99999999999999999999"};
        static constexpr const char* kPorts[] = {"0", "80", "1024", "5000", "65535", "65536", "-1", "x", ""};
        // The two long values are 2^64 - 1 and 2^64, the last that fits an unsigned 64-bit size
        // and the first that does not.
        static constexpr const char* kSizes[] = {"10", "0", "-1", "18446744073709551615", "18446744073709551616",
                                                 "x", ""};
        switch (std::uniform_int_distribution<int>(0, 5)(random_)) {
        case 0:
            return Pick(kRequests);
        case 1:
            // The std::string comes first because two C strings cannot be joined with +.
            return std::string("DCC CHAT chat ") + Pick(kAddresses) + " " + Pick(kPorts);
        case 2:
            return std::string("DCC SEND ") + Pick(kFiles) + " " + Pick(kAddresses) + " " + Pick(kPorts) + " "
                + Pick(kSizes);
        case 3:
            return std::string("DCC RESUME ") + Pick(kFiles) + " " + Pick(kPorts) + " " + Pick(kSizes);
        case 4:
            return std::string("DCC ACCEPT ") + Pick(kFiles) + " " + Pick(kPorts) + " " + Pick(kSizes);
        default:
            return std::string("DCC LUMIKO ") + Pick(kAddresses) + " " + Pick(kPorts);
        }
    }

    std::string Template()
    {
        // Drawn before the switch, so it uses up random numbers even for the server replies that
        // leave it out.
        const std::string from = ":" + Source() + " ";
        switch (std::uniform_int_distribution<int>(0, 17)(random_)) {
        case 0:
            // A join by me, the nick that the numeric replies address; the other join template has
            // a random source.
            return ":me!u@me.host JOIN " + Channel();
        case 1:
            return from + "JOIN :" + Channel();
        case 2:
            return from + "PART " + Channel() + " :bye";
        case 3:
            return from + "QUIT :" + Bytes(5);
        case 4:
            return from + "KICK " + Channel() + " " + Nick() + " :out";
        case 5:
            return from + "NICK :" + Nick();
        case 6:
            return from + "MODE " + Channel() + " " + Modes();
        case 7:
            return from + "TOPIC " + Channel() + " :" + Bytes(20);
        case 8: {
            std::string names;
            // Up to 30 members; about one in five is followed by two spaces, which leaves an empty
            // word for a parser that splits on single spaces.
            for (int i = std::uniform_int_distribution<int>(0, 30)(random_); i > 0; --i)
                names += std::string(Pick(kPrefixes)) + Nick() + (Chance(5) ? "  " : " ");
            return ":srv 353 me = " + Channel() + " :" + names;
        }
        case 9:
            return ":srv 366 me " + Channel() + " :End of NAMES list";
        case 10:
            return ":srv 324 me " + Channel() + " " + Modes();
        case 11:
            return ":srv 332 me " + Channel() + " :" + Bytes(30);
        case 12:
            return from + "PRIVMSG " + (Chance(2) ? std::string("me") : Channel()) + " :" + Bytes(12);
        case 13:
            // About one request in five lacks its closing \x01.
            return from + "PRIVMSG me :\x01" + Ctcp() + (Chance(5) ? "" : "\x01");
        case 14:
            return from + "NOTICE me :\x01" + Ctcp() + "\x01";
        case 15:
            return from + "PRIVMSG " + Channel() + " :\x01" + Ctcp() + "\x01";
        case 16:
            return ":srv 352 me " + Channel() + " " + Pick(kUsers) + " " + Pick(kHosts) + " srv " + Nick() + " H@ :0 x";
        default:
            return ":srv 005 me PREFIX=" + std::string(Pick(kPrefixTokens)) + " MODES=" + Pick(kModeCounts)
                + " :are supported";
        }
    }

    void Mutate(std::string& line)
    {
        // With an empty line, size() - 1 below would wrap round to a huge upper bound.
        if (line.empty())
            return;
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(random_);
        switch (std::uniform_int_distribution<int>(0, 4)(random_)) {
        case 0:
            line.resize(at);
            break;
        case 1:
            line.insert(at, Bytes(1));
            break;
        case 2:
            line.erase(at, 1);
            break;
        case 3:
            // Repeats the part before the position: "abcdef" at 3 becomes "abcabcdef". At 0 the
            // line stays as it is.
            line.insert(at, line.substr(0, at));
            break;
        default:
            // The tail alone exceeds the 512 bytes that classic IRC allows for a message.
            line += Bytes(600);
        }
    }

    static constexpr const char* kUsers[] = {"u", "~u", "", "u@x", "\x01"};
    static constexpr const char* kHosts[] = {"h.example.org", "", "1.2.3.4", "h!x", "::1"};
    // The empty string stands twice, so two picks in ten give a member without a prefix.
    static constexpr const char* kPrefixes[] = {"", "", "@", "+", "~", "&", "%", "@+", "~&@%+", "++++++"};
    static constexpr const char* kPrefixTokens[] = {"(qaohv)~&@%+", "(ov)@+", "(ohv)@%+", "", "(", "(ab)c",
                                                    "(abcdefghij)@", ")@"};
    static constexpr const char* kModeCounts[] = {"3", "1", "0", "-5", "99999999999", "x", ""};

    std::mt19937 random_;
};
