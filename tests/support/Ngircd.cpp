/*
 * Runs a real ngircd as a child process on a loopback port and gives tests a plain, line-based IRC
 * client. Start picks a port, writes a configuration, forks and waits until a connection succeeds;
 * Stop ends and reaps the child, and Restart reuses the port and directory. The client gathers
 * received bytes in one buffer from which ReadLine cuts lines. WaitFor, Register, Join and
 * WaitForClose all read through it, so a line that one of them passes over is gone for the next.
 */
#include "tests/support/Ngircd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kNgircd = "/usr/sbin/ngircd";

using Clock = std::chrono::steady_clock;

// Returns a connected socket that the caller must close, or -1.
int ConnectLoopback(int port, const char* localAddress)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Binding first makes the client appear to come from another loopback address; the port stays
    // 0, so the kernel picks one.
    if (localAddress && std::string_view(localAddress) != "127.0.0.1") {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, localAddress, &local.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Success also reaps the child, so its pid must not be signalled or waited for afterwards.
bool ProcessEnded(pid_t pid, int waitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return false;
}

}  // namespace

// Binds to port 0, for which the kernel picks a free port, and reads the choice back. The port is
// released again on return, so another process may take it first; Start makes up for that by
// trying several.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

NgircdServer::NgircdServer() : NgircdServer(Options{}) {}

NgircdServer::NgircdServer(Options options) : options_(std::move(options)) {}

NgircdServer::~NgircdServer()
{
    Stop();
}

void NgircdServer::WriteConfiguration() const
{
    const std::filesystem::path dir(dir_.Path());
    std::filesystem::create_directories(dir / "include");
    // The stream closes when the method returns, so the file is complete before StartOn forks.
    std::ofstream conf(dir / "ngircd.conf");
    conf << "[Global]\n"
         << "  Name = irc.test.invalid\n"
         << "  Listen = 127.0.0.1\n"
         << "  Ports = " << port_ << "\n";
    if (options_.motdMissing)
        conf << "  MotdFile = " << (dir / "no-such-motd").string() << "\n";
    else
        conf << "  MotdPhrase = velko test\n";
    if (!options_.password.empty())
        conf << "  Password = " << options_.password << "\n";
    conf << "[Limits]\n"
         << "  MaxConnectionsIP = 0\n"
         << "  MaxNickLength = 30\n"
         << "  MaxPenaltyTime = 0\n"
         << "  IdleTimeout = " << options_.idleTimeout << "\n"
         << "[Options]\n"
         << "  DNS = " << (options_.dnsAndIdent ? "yes" : "no") << "\n"
         << "  Ident = " << (options_.dnsAndIdent ? "yes" : "no") << "\n"
         << "  PAM = no\n"
         << "  IncludeDir = " << (dir / "include").string() << "\n";
}

// Succeeds once the server accepts a connection. port_ is kept even on failure, which lets Restart
// try the same port again.
bool NgircdServer::StartOn(int port)
{
    port_ = port;
    WriteConfiguration();
    // Both paths are built before the fork, so the child allocates no memory before execl, which
    // matters if other threads held locks at that moment.
    const std::string conf = dir_.Path() + "/ngircd.conf";
    const std::string log = dir_.Path() + "/output.log";
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Appending keeps the output of earlier runs, so after a restart Output() returns it all.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        // With -n the server stays in the foreground, so the forked pid remains the server's own.
        execl(kNgircd, kNgircd, "-n", "-f", conf.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    pid_ = pid;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        // An early exit, for instance because the port is taken, ends the wait at once. The child
        // is reaped here, so pid_ is reset to keep Stop from signalling a pid that may be reused.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        const int fd = ConnectLoopback(port_, nullptr);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return false;
}

bool NgircdServer::Start()
{
    if (access(kNgircd, X_OK) != 0)
        return false;
    for (int attempt = 0; attempt < 5; ++attempt)
        if (StartOn(FreeLoopbackPort()))
            return true;
    return false;
}

void NgircdServer::Stop()
{
    // Also keeps kill from getting 0 or -1, which would signal a whole process group or every
    // process within reach.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // Allows five seconds for an orderly end; after SIGKILL the blocking waitpid reaps the child.
    if (!ProcessEnded(pid_, 5000)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

// Keeps the old port, since clients already know it, and retries with pauses in case it is not
// free at once.
bool NgircdServer::Restart()
{
    Stop();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (StartOn(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string NgircdServer::Output() const
{
    std::ifstream in(dir_.Path() + "/output.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

RawIrcClient::~RawIrcClient()
{
    Close();
}

bool RawIrcClient::Connect(int port, const char* localAddress)
{
    Close();
    fd_ = ConnectLoopback(port, localAddress);
    closed_ = false;
    // Otherwise lines left over from the previous connection would be read as replies on the new
    // one.
    pending_.clear();
    return fd_ >= 0;
}

// Leaves the buffer alone, so complete lines already received can still be read.
void RawIrcClient::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

int RawIrcClient::LocalPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Takes the line without its ending. send may accept only part of the data, hence the loop, and
// MSG_NOSIGNAL turns a vanished peer into an error instead of a fatal SIGPIPE.
bool RawIrcClient::Send(std::string_view line)
{
    if (fd_ < 0)
        return false;
    std::string data(line);
    data += "\r\n";
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Serves buffered lines first, even after the connection has closed. If "A\r\nB\r\n" arrives in
// one read, this call returns "A" and the next returns "B" without touching the socket. An
// unfinished last line is not returned.
std::optional<std::string> RawIrcClient::ReadLine(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool polled = false;
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (fd_ < 0 || closed_)
            return std::nullopt;
        // Always look at least once, even when the time is up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 && polled)
            return std::nullopt;
        polled = true;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true;
            continue;
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> RawIrcClient::WaitFor(std::string_view needle, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        std::optional<std::string> line = ReadLine(static_cast<int>(left));
        if (!line)
            return std::nullopt;
        // Answers pings so that the server does not drop the client during a long wait; "PING :x"
        // is answered with "PONG :x".
        if (line->rfind("PING ", 0) == 0)
            Send("PONG " + line->substr(5));
        if (line->find(needle) != std::string::npos)
            return line;
    }
}

bool RawIrcClient::Register(std::string_view nick, int timeoutMs)
{
    if (!Send("NICK " + std::string(nick)) || !Send("USER user 0 * :Raw client"))
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        std::optional<std::string> line = ReadLine(static_cast<int>(std::max<long long>(left, 0)));
        if (!line)
            return false;
        if (line->rfind("PING ", 0) == 0)
            Send("PONG " + line->substr(5));
        // In ":irc.test.invalid 001 nick :Welcome" the second word is the command, and 001 means
        // that sign-on is complete. 433 and 432 refuse the nick, so waiting longer would be
        // useless.
        std::istringstream words(*line);
        std::string prefix, command;
        words >> prefix >> command;
        if (command == "001")
            return true;
        if (command == "433" || command == "432" || line->rfind("ERROR", 0) == 0)
            return false;
    }
}

bool RawIrcClient::SignOn(int port, std::string_view nick)
{
    return Connect(port) && Register(nick);
}

// Numeric 366 ends the member list, so the lines before it have been consumed on success. A
// refused join brings no 366 and normally uses up the whole time-out.
bool RawIrcClient::Join(std::string_view channel, int timeoutMs)
{
    return Send("JOIN " + std::string(channel)) && WaitFor(" 366 ", timeoutMs).has_value();
}

bool RawIrcClient::WaitForClose(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        ReadLine(static_cast<int>(left));
        // Drops what has arrived, because ReadLine goes back to the socket, where the close shows
        // up, only when no complete line is buffered.
        pending_.clear();
    }
    return true;
}
