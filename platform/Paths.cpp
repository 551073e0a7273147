/*
 * Works out the folders from the environment on each call and keeps nothing, so a changed variable
 * counts at once. Finding a folder does not create it; EnsureFolder does that.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

std::filesystem::path FromEnvironment(const char* xdgVariable, const char* homeFallback)
{
    // Taken as it stands, without "velko" added, so settings and data then share one folder.
    if (const char* home = std::getenv("VELKO_HOME"); home && *home)
        return home;
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "velko";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / homeFallback / "velko";
}

}  // namespace

std::filesystem::path ConfigFolder()
{
    return FromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path DataFolder()
{
    return FromEnvironment("XDG_DATA_HOME", ".local/share");
}

bool EnsureFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    // Parents are made first, up to the root, which is its own parent. Their results are ignored,
    // since the last mkdir shows whether it worked; the check after it accepts a folder that
    // another process made meanwhile.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        EnsureFolder(folder.parent_path());
    return mkdir(folder.c_str(), 0700) == 0 || std::filesystem::is_directory(folder, error);
}

void EnsureDataFolders()
{
    const std::filesystem::path data = DataFolder();
    for (const char* name : {"Downloads", "Logs", "Data"})
        EnsureFolder(data / name);
}

std::filesystem::path ResolveDataPath(std::string_view text)
{
    std::string unified(text);
    for (char& c : unified)
        if (c == '\\')
            c = '/';
    std::filesystem::path path(unified);
    if (path.is_absolute())
        return path;
    return DataFolder() / path;
}
