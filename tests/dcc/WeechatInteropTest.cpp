// Files both ways, and resumed both ways, between the engine and weechat
// (an independent client), through the test ngircd.
#include "tests/dcc/DccTestSupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QByteArray Sha256(const std::string& path)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(ReadFileAt(path)), QCryptographicHash::Sha256);
}

// weechat-headless in its own folder, connected to the server as "wee" and
// taking commands through its fifo.
class Weechat {
public:
    Weechat(const std::string& dir, int port) : dir_(dir)
    {
        const std::string commands =
            "/plugin load irc; /plugin load xfer; /plugin load fifo; /set fifo.file.path " + dir + "/fifo; "
            "/server add t 127.0.0.1/" + std::to_string(port) + " -notls; /set irc.server.t.nicks wee; "
            "/set irc.server.t.capabilities \"\"; /set xfer.file.auto_accept_files on; "
            "/set xfer.file.download_path " + dir + "/dl; /set xfer.file.use_nick_in_filename off; "
            "/set xfer.file.auto_rename off; /set xfer.file.download_temporary_suffix \"\"; "
            "/set xfer.file.convert_spaces off; /connect t";
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("weechat-headless"),
                       {QStringLiteral("--dir"), QString::fromStdString(dir), QStringLiteral("-p"), QStringLiteral("-r"),
                        QString::fromStdString(commands)});
    }
    ~Weechat()
    {
        Command("*/quit");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    bool Started() { return process_.waitForStarted(5000); }
    bool WaitFifo()
    {
        return WaitUntil([&] { return Exists(dir_ + "/fifo"); }, 5000);
    }
    bool Command(const std::string& line)
    {
        const int fd = open((dir_ + "/fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        const std::string text = line + "\n";
        const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        return ok;
    }
    std::string Downloads() const { return dir_ + "/dl"; }

private:
    std::string dir_;
    QProcess process_;
};

// Until the nick is on the server.
bool WaitOnline(int port, const std::string& nick)
{
    RawIrcClient probe;
    if (!probe.SignOn(port, "probe"))
        return false;
    for (int attempt = 0; attempt < 50; ++attempt) {
        probe.Send("ISON " + nick);
        const std::optional<std::string> reply = probe.WaitFor(" 303 ", 1000);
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
        Weechat weechat(dir.Path(), server.Port());
        ASSERT_TRUE(weechat.Started());
        ASSERT_TRUE(weechat.WaitFifo());
        ASSERT_TRUE(WaitOnline(server.Port(), "wee"));
        ASSERT_EQ(mkdir(weechat.Downloads().c_str(), 0755), 0);

        const std::string name = c.stem + std::to_string(++n) + ".bin";
        const std::string data = RandomBytes(kSize, static_cast<unsigned>(n));
        const std::string source = dir.Path() + "/" + name;
        const std::string target = (c.weechatSends ? ours : weechat.Downloads()) + "/" + name;
        ASSERT_TRUE(WriteFileAt(source, data));
        if (c.partial) {
            ASSERT_TRUE(WriteFileAt(target, data.substr(0, kPartial)));
        }

        if (c.weechatSends)
            ASSERT_TRUE(weechat.Command("irc.server.t */dcc send velko " + source));
        else
            ASSERT_NE(velko.manager.SendFile(velko.Connection(), "wee", source), nullptr);

        EXPECT_TRUE(WaitUntil([&] { return velko.Last() && IsFinalState(velko.Last()->GetState()); }, 30000));
        ASSERT_NE(velko.Last(), nullptr);
        EXPECT_EQ(velko.Last()->GetState(), DCC_DONE) << velko.Last()->GetReason();
        EXPECT_EQ(velko.Last()->GetResume(), c.partial ? kPartial : 0u);
        EXPECT_EQ(velko.Last()->GetFile(), c.weechatSends ? target : source);
        EXPECT_TRUE(WaitUntil([&] { return Sha256(target) == Sha256(source); }, 10000)) << target;
    }
}

}  // namespace
