/*
 * Starts shell commands on a pipe and waits for children, killing them once the running budget has
 * ended. The two waits differ in reach and in what they leave: WaitForChild kills the group that
 * StartShellCommand set up and reaps the child, while AwaitChildEnd kills a process tree found
 * through /proc and leaves the reaping to its caller.
 */
#include "scripting/host/ChildProcess.h"

#include "scripting/host/BudgetWait.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

ShellCommand StartShellCommand(const char* command, bool reading)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const int ours = reading ? ends[0] : ends[1];
    const int theirs = reading ? ends[1] : ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, reading ? STDOUT_FILENO : STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    // Group 0 means a new group led by the shell, which lets WaitForChild kill the commands it
    // started as well.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    char shell[] = "sh";
    char option[] = "-c";
    char* const arguments[] = {shell, option, const_cast<char*>(command), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the writing end stayed open, a reader would never see the end of the
    // output.
    close(theirs);
    if (error != 0) {
        close(ours);
        errno = error;
        return {};
    }
    return {pid, ours};
}

int WaitForChild(pid_t pid)
{
    bool killed = false;
    for (;;) {
        if (!killed && BudgetEnded()) {
            kill(-pid, SIGKILL);
            killed = true;
        }
        int status = 0;
        // A signal breaks off the wait and leads back to the budget check.
        const pid_t ended = waitpid(pid, &status, 0);
        if (ended == pid)
            return status;
        if (ended < 0 && errno != EINTR)
            return -1;
    }
}

namespace {

// The processes under pid, as the kernel lists each thread's children.
void AddDescendants(pid_t pid, std::vector<pid_t>& found)
{
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            found.push_back(child);
            AddDescendants(child, found);
        }
    }
}

// The child and what it started (a shell's command): it leads no group.
void KillWithDescendants(pid_t pid)
{
    std::vector<pid_t> doomed{pid};
    // The whole list is made before the first kill, as the children of a dead process move to
    // another parent and would no longer be found.
    AddDescendants(pid, doomed);
    for (const pid_t process : doomed)
        kill(process, SIGKILL);
}

}  // namespace

void AwaitChildEnd(pid_t pid)
{
    bool killed = false;
    for (;;) {
        if (!killed && BudgetEnded()) {
            KillWithDescendants(pid);
            killed = true;
        }
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0 || errno != EINTR)
            return;
    }
}

int ScriptExitStatus(int status)
{
    // Exit code 3 arrives as 768 and gives 3; a child ended by SIGKILL gives 9, and -1 stays -1.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : status;
}
