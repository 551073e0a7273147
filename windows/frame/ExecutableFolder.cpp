/*
 * Finds program files from the link /proc/self/exe, so the result depends neither on the working
 * directory nor on argv[0].
 */
#include "windows/frame/ExecutableFolder.h"

#include <system_error>

std::filesystem::path ExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path ExecutableFolder()
{
    const std::filesystem::path path = ExecutablePath();
    return path.empty() ? path : path.parent_path();
}

std::filesystem::path FindProgramFile(std::string_view name)
{
    const std::filesystem::path folder = ExecutableFolder();
    if (folder.empty())
        return folder;
    const std::filesystem::path beside = folder / name;
    // With an error code, exists returns false instead of throwing when the path cannot be
    // examined.
    std::error_code error;
    if (std::filesystem::exists(beside, error))
        return beside;
    // An executable in /usr/bin gives /usr/lib/velko/<name>.
    const std::filesystem::path installed = folder.parent_path() / "lib" / "velko" / name;
    return std::filesystem::exists(installed, error) ? installed : beside;
}
