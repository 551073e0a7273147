// Files both ways, and resumed both ways, between the engine and weechat
// (an independent client), through the test ngircd.
#include "tests/dcc/DccTestSupport.h"
#include "tests/support/WeechatProcess.h"

#include <QCryptographicHash>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Reads the whole file into memory before hashing, so a file that is still growing gives the hash
// of what has arrived so far.
QByteArray Sha256(const std::string& path)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(ReadFileAt(path)), QCryptographicHash::Sha256);
}

// Until the nick is on the server.
bool WaitOnline(int port, const std::string& nick)
{
    // Asks over a connection of its own under the nick probe, so neither the engine's nor
    // weechat's session sees the questions.
    RawIrcClient probe;
    if (!probe.SignOn(port, "probe"))
        return false;
    // Each round waits up to 1000 ms for the 303 answer and then pauses 200 ms, so 50 rounds give
    // up after about a minute.
    for (int attempt = 0; attempt < 50; ++attempt) {
        probe.Send("ISON " + nick);
        const std::optional<std::string> reply = probe.WaitFor(" 303 ", 1000);
        // One nick is asked for, so the answer's list starts right after its colon: ":wee" when it
        // is on, nothing after the colon when it is not.
        if (reply && reply->find(":" + nick) != std::string::npos)
            return true;
        RunEventLoopFor(200);
    }
    return false;
}

TEST(WeechatInterop, FilesMoveBothWaysFromTheStartAndResumed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("weechat-headless")).isEmpty())
        GTEST_SKIP() << "weechat-headless is not installed (scripts/setup-debian.sh installs it)";
    constexpr std::size_t kSize = 3000000;
    // 1048576 bytes, less than kSize, so a resumed transfer still has 1951424 bytes to move.
    constexpr std::size_t kPartial = 1 << 20;
    struct Case {
        const char* name;
        bool weechatSends;
        bool partial;  // the receiver has the first kPartial bytes
        const char* stem = "interop";
    };
    const Case cases[] = {
        {"weechat sends to us", true, false},
        {"we send to weechat", false, false},
        {"we resume from a partial file", true, true},
        {"weechat resumes from a partial file", false, true},
        {"weechat sends a name with blanks, in quotes", true, false, "inter op "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder, server and both clients are new for every case, so no file or session of an
        // earlier case can affect a later one.
        TempDir dir(BuildTreeScratch());
        const std::string ours = dir.Path() + "/ours";
        ASSERT_EQ(mkdir(ours.c_str(), 0755), 0);
        DccPrefs prefs(ours);
        ScriptEventStub scripts;
        EngineRouter router;
        NgircdServer server;
        ASSERT_TRUE(server.Start());
        EngineClient velko(server, "velko", router);
        ASSERT_TRUE(velko.irc.registered);
        WeechatProcess weechat(dir.Path(), server.Port(), "wee");
        ASSERT_TRUE(weechat.Started());
        ASSERT_TRUE(WaitUntil([&] { return weechat.FifoReady(); }, 5000));
        // An offer to a nick that has not signed on would reach nobody, so weechat must be seen on
        // the server before a transfer starts.
        ASSERT_TRUE(WaitOnline(server.Port(), "wee"));
        ASSERT_EQ(mkdir(weechat.Downloads().c_str(), 0755), 0);

        // The counter gives each case its own file name and its own argument to RandomBytes: the
        // first case moves interop1.bin, the last "inter op 5.bin".
        const std::string name = c.stem + std::to_string(++n) + ".bin";
        const std::string data = RandomBytes(kSize, static_cast<unsigned>(n));
        const std::string source = dir.Path() + "/" + name;
        const std::string target = (c.weechatSends ? ours : weechat.Downloads()) + "/" + name;
        ASSERT_TRUE(WriteFileAt(source, data));
        // The partial file has to be in place before the offer goes out, and has to be a true
        // prefix of the source, or the hashes at the end would differ.
        if (c.partial) {
            ASSERT_TRUE(WriteFileAt(target, data.substr(0, kPartial)));
        }

        if (c.weechatSends)
            ASSERT_TRUE(weechat.Command("irc.server.t */dcc send velko " + source));
        else
            ASSERT_NE(velko.manager.SendFile(velko.Connection(), "wee", source), nullptr);

        // A failed transfer ends this wait too, so the state is checked separately below, with the
        // reason printed.
        EXPECT_TRUE(WaitUntil([&] { return velko.Last() && IsFinalState(velko.Last()->GetState()); }, 30000));
        ASSERT_NE(velko.Last(), nullptr);
        EXPECT_EQ(velko.Last()->GetState(), DCC_DONE) << velko.Last()->GetReason();
        EXPECT_EQ(velko.Last()->GetResume(), c.partial ? kPartial : 0u);
        EXPECT_EQ(velko.Last()->GetFile(), c.weechatSends ? target : source);
        // The engine being done does not prove that weechat has written its last bytes, so the
        // target is hashed again until it matches or 10 seconds pass.
        EXPECT_TRUE(WaitUntil([&] { return Sha256(target) == Sha256(source); }, 10000)) << target;
    }
}

}  // namespace
