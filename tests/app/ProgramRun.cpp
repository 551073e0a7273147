/*
 * Starts a child with fork and execve, then signals, polls or kills it through the pid kept in
 * pid_. That pid stays positive until the child is reaped; Wait then sets it to -1, so neither
 * Signal nor the destructor can hit a process that has since been given the same number. After a
 * time-out the pid is kept, and Wait may be called again.
 */
#include "tests/app/ProgramRun.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment, const std::filesystem::path& errorFile)
{
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // Splits at the first equals sign only: A=b=c gives the name A and the value b=c.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Applied after the inherited variables, so the caller's value wins for a name in both.
    for (const auto& [name, value] : environment)
        variables[name] = value;
    std::vector<std::string> envp;
    for (const auto& [name, value] : variables)
        envp.push_back(name + "=" + value);

    // Everything the child needs is made before the fork.
    std::vector<char*> argPointers;
    // The pointers lead into the strings of argv, which must not change or move before execve.
    for (std::string& item : argv)
        argPointers.push_back(item.data());
    argPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (std::string& item : envp)
        envPointers.push_back(item.data());
    envPointers.push_back(nullptr);
    const std::string path = program.string();
    // O_CLOEXEC drops this descriptor at execve, while the copy dup2 makes on stderr stays open.
    const int errorFd = errorFile.empty() ? -1 : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = fork();
    if (pid_ == 0) {
        if (errorFd >= 0)
            dup2(errorFd, STDERR_FILENO);
        execve(path.c_str(), argPointers.data(), envPointers.data());
        // Reached only when execve fails; _exit skips the parent's exit handlers and buffered
        // output, and Wait reports 127.
        _exit(127);
    }
    if (errorFd >= 0)
        close(errorFd);
}

ProgramRun::~ProgramRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ProgramRun::Signal(int signal) const
{
    if (pid_ > 0)
        kill(pid_, signal);
}

std::optional<int> ProgramRun::Wait(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        // Tested after waitpid, so even a time-out of 0 polls the child once.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::filesystem::path CopyInto(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    const std::filesystem::path copy = folder / file.filename();
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    // Replaces the source's mode with read, write and execute for the owner alone.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    return copy;
}

std::string FileText(const std::filesystem::path& file)
{
    // A file that does not exist yet reads as empty text, which lets callers poll for a log.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
