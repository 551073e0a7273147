// A real IRC server for protocol tests: Debian's ngircd on a free loopback
// port with a generated configuration, and a blocking raw client.
#pragma once

#include "tests/support/TempHome.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

class NgircdServer {
public:
    struct Options {
        std::string password;      // "Password =" when set
        bool motdMissing = false;  // no MOTD: the server answers 422
        bool dnsAndIdent = false;  // look up clients and ask their ident server
        int idleTimeout = 120;     // the server leaves this long after the last client
    };

    NgircdServer();
    explicit NgircdServer(Options options);
    ~NgircdServer();
    NgircdServer(const NgircdServer&) = delete;
    NgircdServer& operator=(const NgircdServer&) = delete;

    // Starts on a free port; true once a client can connect.
    bool Start();
    // SIGTERM, then SIGKILL if it does not end in time.
    void Stop();
    // Stops and starts again on the same port.
    bool Restart();

    int Port() const { return port_; }
    // What the server printed so far.
    std::string Output() const;

private:
    bool StartOn(int port);
    void WriteConfiguration() const;

    Options options_;
    TempDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A free loopback port (bound once, read, closed).
int FreeLoopbackPort();

// A blocking line client with time-outs.
class RawIrcClient {
public:
    RawIrcClient() = default;
    ~RawIrcClient();
    RawIrcClient(const RawIrcClient&) = delete;
    RawIrcClient& operator=(const RawIrcClient&) = delete;

    bool Connect(int port, const char* localAddress = "127.0.0.1");
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int LocalPort() const;

    // Sends one line; CR LF is appended.
    bool Send(std::string_view line);
    // Next line without its line end; none on time-out or end of stream.
    std::optional<std::string> ReadLine(int timeoutMs = 5000);
    // Reads until a line holds `needle`; that line, or none.
    std::optional<std::string> WaitFor(std::string_view needle, int timeoutMs = 5000);
    // NICK and USER, then waits for 001 (answering PINGs). False when the
    // server refuses (for instance 433).
    bool Register(std::string_view nick, int timeoutMs = 5000);
    // Connect and Register.
    bool SignOn(int port, std::string_view nick);
    // JOIN, then waits for the end of the channel's names list.
    bool Join(std::string_view channel, int timeoutMs = 5000);
    // True when the server closed the connection within the time-out.
    bool WaitForClose(int timeoutMs = 5000);

private:
    int fd_ = -1;
    std::string pending_;
    bool closed_ = false;
};
