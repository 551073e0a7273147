// A hostile server: many malformed and mutated lines about channels,
// members, modes, queries, CTCP and DCC offers, fed to a connection with
// the real channel models and query sessions. Nothing may crash, the nick
// lists must stay whole, no line sent back may carry a line end, and no
// DCC offer may reach the engine with a path outside the download folder
// or an address that is refused.
#include "tests/session/ModelTestSupport.h"

#include "platform/FileNameGate.h"
#include "platform/Paths.h"
#include "session/socket/Address.h"

#include <QCoreApplication>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Each choice is drawn from the one generator random_, so within one build a seed gives the same
// lines in the same order. A new table entry or one more draw shifts what follows. The operands of
// + may be evaluated in any order, so another compiler can turn the same seed into other lines.
class HostileLines {
public:
    explicit HostileLines(unsigned seed) : random_(seed) {}

    // The line carries no line end of its own, but random bytes may put one inside it.
    std::string Next()
    {
        std::string line = Template();
        if (Chance(4))
            Mutate(line);
        return line;
    }

private:
    // Draws from 0 to oneIn - 1 and holds for 0, so Chance(4) is true one time in four. oneIn must
    // be at least 1.
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(random_) == 0; }

    // The array is taken by reference so that N is deduced and the index always fits. An entry
    // listed twice is twice as likely: "" stands twice among the ten kPrefixes, so it comes up one
    // time in five.
    template <std::size_t N>
    const char* Pick(const char* const (&items)[N])
    {
        return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random_)];
    }

    // Values run from 1 to 255: NUL never occurs, but CR, LF, blanks, \x01 and broken UTF-8 can.
    // The draw is made as int because the standard does not allow char as the distribution's type.
    std::string Bytes(std::size_t count)
    {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes += static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random_));
        return bytes;
    }

    std::string Nick()
    {
        // "me" is the nick the rig is registered under, so some lines concern the own user. Pairs
        // such as "a" and "A" must meet as one member.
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
        // The number of parameters, 0 to 5, does not depend on the letters, so modes run short of
        // parameters or have some left over. The numbers reach 2^40, past 32 bits.
        for (int i = std::uniform_int_distribution<int>(0, 5)(random_); i > 0; --i)
            modes += " " + (Chance(3) ? std::to_string(std::uniform_int_distribution<long long>(-5, 1LL << 40)(random_))
                                      : Nick());
        return modes;
    }

    std::string Ctcp()
    {
        static constexpr const char* kRequests[] = {"VERSION", "PING", "PING 12 34", "TIME", "FINGER", "SOURCE",
                                                    "USERINFO", "CLIENTINFO", "PAGE", "ACTION waves", "ACTION",
                                                    "DCC", "DCC CHAT", "", "\x01"};
        static constexpr const char* kFiles[] = {"x.txt", "../x", "/etc/passwd", "..\\x", ".hidden", "", "..",
                                                 "a\x01b", "\"q\"", "x/../../y", "."};
        // DCC writes an IPv4 address as one decimal number with the high byte first: 2130706433 is
        // 127 * 2^24 + 1, or 127.0.0.1. 4294967295 is the last value that fits 32 bits, and
        // 4294967296 is one too many.
        static constexpr const char* kAddresses[] = {"0", "abc", "4294967295", "4294967296", "3758096385",
                                                     "2130706433", "16777343", "-1", "", "99999999999999999999"};
        static constexpr const char* kPorts[] = {"0", "80", "1024", "5000", "65535", "65536", "-1", "x", ""};
        // 18446744073709551615 is the largest 64-bit size; the next entry overflows it. RESUME and
        // ACCEPT use the same table for their position.
        static constexpr const char* kSizes[] = {"10", "0", "-1", "18446744073709551615", "18446744073709551616",
                                                 "x", ""};
        // The body comes back without the \x01 marks, which Template() adds. An empty pick leaves
        // two blanks together or a blank at the end, so a field is missing.
        switch (std::uniform_int_distribution<int>(0, 5)(random_)) {
        case 0:
            return Pick(kRequests);
        case 1:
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
        const std::string from = ":" + Source() + " ";
        switch (std::uniform_int_distribution<int>(0, 17)(random_)) {
        case 0:
            // The own JOIN, as in ModelRig::Join(), gives the other templates open channels to act
            // on.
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
            // Up to 30 names from a small set of nicks, so the same member often appears more than
            // once in a list.
            for (int i = std::uniform_int_distribution<int>(0, 30)(random_); i > 0; --i)
                names += std::string(Pick(kPrefixes)) + Nick() + (Chance(5) ? "  " : " ");
            return ":srv 353 me = " + Channel() + " :" + names;
        }
        case 9:
            // Drawn independently of the 353 lines, so a names list may end without having begun,
            // or stay open for a long time.
            return ":srv 366 me " + Channel() + " :End of NAMES list";
        case 10:
            return ":srv 324 me " + Channel() + " " + Modes();
        case 11:
            return ":srv 332 me " + Channel() + " :" + Bytes(30);
        case 12:
            return from + "PRIVMSG " + (Chance(2) ? std::string("me") : Channel()) + " :" + Bytes(12);
        case 13:
            // One request in five lacks the closing \x01.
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
        // On an empty line size() - 1 would wrap round to a huge upper bound.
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
            // Repeats the part before the cut: "abcd" cut at 2 becomes "ababcd". A cut at 0
            // changes nothing.
            line.insert(at, line.substr(0, at));
            break;
        default:
            // Takes even the shortest line past the 512 bytes that IRC allows.
            line += Bytes(600);
        }
    }

    static constexpr const char* kUsers[] = {"u", "~u", "", "u@x", "\x01"};
    static constexpr const char* kHosts[] = {"h.example.org", "", "1.2.3.4", "h!x", "::1"};
    static constexpr const char* kPrefixes[] = {"", "", "@", "+", "~", "&", "%", "@+", "~&@%+", "++++++"};
    static constexpr const char* kPrefixTokens[] = {"(qaohv)~&@%+", "(ov)@+", "(ohv)@%+", "", "(", "(ab)c",
                                                    "(abcdefghij)@", ")@"};
    static constexpr const char* kModeCounts[] = {"3", "1", "0", "-5", "99999999999", "x", ""};

    std::mt19937 random_;
};

bool HasLineEnd(std::string_view line)
{
    // The length is given because a view made from the bare literal would stop at the NUL, which
    // counts as a line end here.
    return line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    // Empty words are kept, so "a  b" gives "a", "" and "b", and an empty text gives one empty
    // word; words[0] therefore always exists. std::min turns npos into the end of the text, after
    // which start lies beyond it and the loop ends.
    while (start <= text.size()) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

// "a.b.c.d:port" names a peer that an offer may reach.
bool IsAcceptablePeerText(const std::string& peer)
{
    const std::size_t colon = peer.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::uint32_t address = 0;
    const std::optional<std::uint32_t> port = ParseDecimal32(peer.substr(colon + 1));
    // The order matters: address is used only after it was parsed, and port only when it holds a
    // value. ntohl() turns the parsed network order into the host order handed to the check.
    return ParseAddress(peer.substr(0, colon), address) && port && IsAcceptableDccPeer(ntohl(address), *port);
}

// The members are each listed once, found under their own nick, and the
// ops count matches them.
void ExpectWholeNickList(const ChannelModel& channel, const std::string& context)
{
    const NickList& users = channel.Users();
    // Between a 353 and its 366 the list is still being filled, so it is left until a later batch.
    if (users.IsReceivingNames())
        return;
    std::set<std::string> folded;
    int ops = 0;
    for (std::size_t i = 0; i < users.Count(); ++i) {
        const TUser* user = users.At(i);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_NE(user, nullptr) << context;
        EXPECT_FALSE(user->Nick.empty()) << context;
        EXPECT_EQ(users.Find(user->Nick), user) << context << " " << user->Nick;
        EXPECT_TRUE(folded.insert(AsciiLower(user->Nick)).second) << context << " listed twice: " << user->Nick;
        ops += user->IsOp() ? 1 : 0;
    }
    EXPECT_EQ(users.Ops(), ops) << context;
    EXPECT_EQ(static_cast<std::size_t>(users.rowCount()), users.Count()) << context;
}

TEST(HostileServer, MalformedLinesLeaveEverythingWhole)
{
    // Locals are destroyed in reverse order: the rig goes first, while the engine and the sound
    // player are still installed, and the preferences are put back last.
    PrefsGuard prefs;
    // Chat offers go to the recording engine's dialog; files are taken at once.
    Preferences.SetOnChatRequest(1);
    Preferences.SetOnSendRequest(0);
    Preferences.SetDownloadsDir("hostile-downloads");
    const std::filesystem::path downloads = ResolveDataPath("hostile-downloads");
    RecordingDccEngine engine;
    RecordingSoundPlayer sounds;
    ModelRig rig;
    HostileLines lines(20261216);

    // 30000 lines in all. Checks run after each batch, so a failure lies within the 500 lines that
    // end with the one named in the context.
    constexpr int kBatches = 60;
    constexpr int kBatchLines = 500;
    for (int batch = 0; batch < kBatches; ++batch) {
        std::string last;
        for (int i = 0; i < kBatchLines; ++i) {
            last = lines.Next();
            rig.Feed(last);
        }
        const std::string context = "batch " + std::to_string(batch) + ", last line " + last;
        for (const std::string& sent : rig.Queued())
            EXPECT_FALSE(HasLineEnd(sent)) << context << ": sent " << sent;
        // qobject_cast gives null both for a window already deleted and for a target that is no
        // channel, so those are skipped.
        for (const QPointer<ChannelTarget>& target : rig.connection->ChanWindows)
            if (const auto* channel = qobject_cast<const ChannelModel*>(target.data()))
                ExpectWholeNickList(*channel, context);
        for (const std::string& call : engine.calls) {
            // "receive <nick> new|resume <peer> <size> <path>", "<kind> dialog <mask> ... <peer>".
            const std::vector<std::string> words = Words(call);
            if (words[0] == "receive") {
                ASSERT_EQ(words.size(), 6u) << call;
                EXPECT_TRUE(IsAcceptablePeerText(words[3])) << context << ": " << call;
                // The parent is compared as text, without resolving it: "<downloads>/../x" has the
                // parent "<downloads>/.." and fails, as does a file in a subfolder.
                EXPECT_EQ(std::filesystem::path(words[5]).parent_path(), downloads) << context << ": " << call;
            } else if (words[1] == "dialog") {
                // Read from the end, because a file name with blanks would move the words before
                // it.
                EXPECT_TRUE(IsAcceptablePeerText(words.back())) << context << ": " << call;
            }
        }
        engine.calls.clear();
        rig.sink.lines.clear();
        rig.sink.calls.clear();
        // Windows closed by parts and kicks go as they would in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Immediate() returns raw text including the CRLF of each line, so this holds only if no whole
    // line was written directly during the run.
    EXPECT_FALSE(HasLineEnd(rig.Immediate()));
}

}  // namespace
