// Runs a program as a child process with extra environment variables, and
// waits for its end with a time-out.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class ProgramRun {
public:
    // argv[0] is the program's path. With errorFile, the child's stderr goes
    // there.
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::filesystem::path& errorFile = {});
    // Kills the child when it still runs.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    void Signal(int signal) const;
    // The exit status; a negative signal number when a signal ended it;
    // none on time-out.
    std::optional<int> Wait(int timeoutMs);

private:
    pid_t pid_ = -1;
};

// A copy of the file, executable, in the folder.
std::filesystem::path CopyInto(const std::filesystem::path& file, const std::filesystem::path& folder);
std::string FileText(const std::filesystem::path& file);
