/*
 * Holds the process's one installed engine and reads file sizes.
 */
#include "session/DccEngine.h"

#include <filesystem>
#include <system_error>

namespace {

DccEngine* installed = nullptr;

}  // namespace

std::optional<std::uint64_t> DccEngine::FileSizeOf(const std::string& path)
{
    // With an error code, a missing file gives no size instead of an exception.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

void InstallDccEngine(DccEngine* engine)
{
    installed = engine;
}

DccEngine* InstalledDccEngine()
{
    return installed;
}
