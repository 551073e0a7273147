// weechat-headless in its own folder, signed on to a loopback server,
// accepting offered files into the folder's "dl" (which the caller makes)
// and taking commands through its fifo.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <string>
#include <unistd.h>

// The constructor hands over the whole set-up on the command line and returns without waiting. A
// caller checks Started, then polls FifoReady before the first Command, since commands travel
// through the fifo that the started process makes. The destructor asks it to quit the same way.
class WeechatProcess {
public:
    WeechatProcess(const std::string& folder, int port, const std::string& nick) : folder_(folder)
    {
        // The order matters: each plugin is loaded before its options are set, and /connect comes
        // last so that the nick and the download options are already in force.
        const std::string commands =
            "/plugin load irc; /plugin load xfer; /plugin load fifo; /set fifo.file.path " + folder + "/fifo; "
            "/server add t 127.0.0.1/" + std::to_string(port) + " -notls; /set irc.server.t.nicks " + nick + "; "
            "/set irc.server.t.capabilities \"\"; /set xfer.file.auto_accept_files on; "
            "/set xfer.file.download_path " + folder + "/dl; /set xfer.file.use_nick_in_filename off; "
            "/set xfer.file.auto_rename off; /set xfer.file.download_temporary_suffix \"\"; "
            "/set xfer.file.convert_spaces off; /connect t";
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        // The arguments go to the program as a list, without a shell, so the spaces, quotes and
        // semicolons in the commands need no escaping.
        process_.start(QStringLiteral("weechat-headless"),
                       {QStringLiteral("--dir"), QString::fromStdString(folder), QStringLiteral("-p"), QStringLiteral("-r"),
                        QString::fromStdString(commands)});
    }
    ~WeechatProcess()
    {
        // The result is not needed: when the quit does not get through, the wait below runs out
        // after 3 seconds and kill ends the process.
        Command("*/quit");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    WeechatProcess(const WeechatProcess&) = delete;
    WeechatProcess& operator=(const WeechatProcess&) = delete;

    bool Started() { return process_.waitForStarted(5000); }
    bool FifoReady() const { return access((folder_ + "/fifo").c_str(), F_OK) == 0; }
    bool Command(const std::string& line)
    {
        // Without O_NONBLOCK, opening a fifo for writing would block until a reader has it open;
        // with it the open fails at once and Command gives false.
        const int fd = open((folder_ + "/fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        const std::string text = line + "\n";
        const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        return ok;
    }
    std::string Downloads() const { return folder_ + "/dl"; }

private:
    std::string folder_;
    QProcess process_;
};
