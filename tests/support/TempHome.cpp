/*
 * Makes uniquely named folders that go away with their objects, and points VELKO_HOME at one of
 * them, either for a TempHome's lifetime or for the whole process.
 */
#include "tests/support/TempHome.h"

#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string())
{
}

TempDir::TempDir(const std::string& parent)
{
    std::string pattern = (std::filesystem::path(parent) / "velko-test-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so the pattern must be writable and holds the real
    // path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error_code, remove_all reports a file system error there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string BuildTreeScratch()
{
    const char* build = std::getenv("VELKO_BINARY_DIR");
    if (!build || !*build)
        return std::filesystem::temp_directory_path().string();
    const std::filesystem::path folder = std::filesystem::path(build) / "test-scratch";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder.string();
}

TempHome::TempHome()
{
    if (const char* old = std::getenv("VELKO_HOME")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    setenv("VELKO_HOME", dir_.Path().c_str(), 1);
}

TempHome::~TempHome()
{
    // Into this home while it exists, not into a folder made again later.
    CommitWaitingStoreWrites();
    // previous_ is empty both for an unset variable and for one set to ""; the flag tells them
    // apart.
    if (hadPrevious_)
        setenv("VELKO_HOME", previous_.c_str(), 1);
    else
        unsetenv("VELKO_HOME");
}

void UseProcessTempHome()
{
    // Made on the first call and kept until the process's static objects are destroyed; later
    // calls reuse it.
    static TempDir processHome;
    setenv("VELKO_HOME", processHome.Path().c_str(), 1);
}
