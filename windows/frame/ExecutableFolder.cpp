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
