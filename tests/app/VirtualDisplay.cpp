/*
 * Starts Xvfb in a child process, reads the display number it picks from a pipe, and later kills
 * and reaps it.
 */
#include "tests/app/VirtualDisplay.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay()
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    const std::string readyFd = std::to_string(ready[1]);
    pid_ = fork();
    if (pid_ == 0) {
        // The write end stays open in the server, which writes its number there.
        fcntl(ready[1], F_SETFD, 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", readyFd.c_str(), "-nolisten", "tcp", "-screen", "0",
              "1024x768x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy closed, a server that fails to start ends the read at once.
    close(ready[1]);
    std::string number;
    pollfd watch{ready[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&watch, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    // Without the newline the number may be cut short, so the name stays empty.
    if (!number.empty() && c == '\n')
        name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    Kill();
}

void VirtualDisplay::Kill()
{
    // Also makes a second Kill harmless: kill() with -1 would signal every process it may.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
