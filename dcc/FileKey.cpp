/*
 * Tries the file itself, then its folder plus the name, then the normalized path text, so
 * different spellings of one path can compare equal.
 */
#include "dcc/FileKey.h"

#include <filesystem>
#include <sys/stat.h>

FileKey FileKeyOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return {info.st_dev, info.st_ino, {}};
    // The folder as the system resolves it, links and ".." included.
    const std::size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return {info.st_dev, info.st_ino, path.substr(slash == std::string::npos ? 0 : slash + 1)};
    return {0, 0, std::filesystem::path(path).lexically_normal().string()};
}
