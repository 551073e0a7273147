// A hostile server: many malformed and mutated lines about channels,
// members, modes, queries, CTCP and DCC offers, fed to a connection with
// the real channel models and query sessions. Nothing may crash, the nick
// lists must stay whole, no line sent back may carry a line end, and no
// DCC offer may reach the engine with a path outside the download folder
// or an address that is refused.
#include "tests/session/ModelTestSupport.h"

#include "session/targets/ConnectionWindows.h"
#include "tests/support/HostileLines.h"

#include "platform/Address.h"
#include "platform/FileNameGate.h"
#include "platform/Paths.h"

#include <QCoreApplication>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <set>

namespace {

bool HasLineEnd(std::string_view line)
{
    return line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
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
    return ParseAddress(peer.substr(0, colon), address) && port && IsAcceptableDccPeer(ntohl(address), *port);
}

// The members are each listed once, found under their own nick, and the
// ops count matches them.
void ExpectWholeNickList(const ChannelModel& channel, const std::string& context)
{
    const NickList& users = channel.Users();
    if (users.IsReceivingNames())
        return;
    std::set<std::string> folded;
    int ops = 0;
    for (std::size_t i = 0; i < users.Count(); ++i) {
        const TUser* user = users.At(i);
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
    PrefsGuard prefs;
    // Chat offers go to the recording engine's dialog; files are taken at once.
    Preferences.SetOnChatRequest(1);
    Preferences.SetOnSendRequest(0);
    Preferences.SetDownloadsDir("hostile-downloads");
    const std::filesystem::path downloads = ResolveDataPath("hostile-downloads");
    RecordingDccOffers engine;
    RecordingSoundPlayer sounds;
    ModelRig rig;
    HostileLines lines(20261216);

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
        for (const QPointer<ChannelTarget>& target : rig.connection->Windows().ChanWindows())
            if (const auto* channel = qobject_cast<const ChannelModel*>(target.data()))
                ExpectWholeNickList(*channel, context);
        for (const std::string& call : engine.calls) {
            // "receive <nick> new|resume <peer> <size> <path>", "<kind> dialog <mask> ... <peer>".
            const std::vector<std::string> words = Words(call);
            if (words[0] == "receive") {
                ASSERT_EQ(words.size(), 6u) << call;
                EXPECT_TRUE(IsAcceptablePeerText(words[3])) << context << ": " << call;
                EXPECT_EQ(std::filesystem::path(words[5]).parent_path(), downloads) << context << ": " << call;
            } else if (words[1] == "dialog") {
                EXPECT_TRUE(IsAcceptablePeerText(words.back())) << context << ": " << call;
            }
        }
        engine.calls.clear();
        rig.sink.lines.clear();
        rig.sink.calls.clear();
        // Windows closed by parts and kicks go as they would in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lines written at once (a lag PING of a slow run among them) each end
    // with the one CR LF they are sent with.
    const std::string immediate = rig.Immediate();
    for (std::size_t start = 0; start < immediate.size();) {
        const std::size_t end = immediate.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << immediate.substr(start);
        EXPECT_FALSE(HasLineEnd(std::string_view(immediate).substr(start, end - start))) << immediate.substr(start, end - start);
        start = end + 2;
    }
}

}  // namespace
