// Runs a part of a benchmark in a process of its own, so that it starts on
// a fresh heap: memory freed by an earlier part would make the first
// windows of the next one cheaper than its last.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs this program again with the arguments, its output where ours goes;
// true when it exited with 0.
inline bool RunInOwnProcess(const std::vector<std::string>& arguments)
{
    static char program[] = "/proc/self/exe";
    std::fflush(stdout);
    std::vector<char*> argv{program};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, program, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
