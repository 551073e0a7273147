/*
 * Loads a shared library at run time and forwards calls to the four functions resolved from it.
 * Load looks them all up and sets handle_ last, so a non-null handle_ vouches for all four
 * pointers and is the one thing the forwarding methods test. MakeUpdateCheckRecord builds the
 * record that is passed by address to each of those calls.
 */
#include "windows/frame/UpdateLibrary.h"

#include "settings/Prefs.h"
#include "settings/VersionInfo.h"
#include "windows/frame/ExecutableFolder.h"
#include "windows/frame/WebPages.h"

#include <dlfcn.h>

namespace {

constexpr const char* kLibraryName = "libZubUpdate.so";

template <typename Function>
Function Resolve(void* handle, const char* name)
{
    return reinterpret_cast<Function>(dlsym(handle, name));
}

}  // namespace

std::filesystem::path DefaultUpdateLibraryPath()
{
    return FindProgramFile(kLibraryName);
}

UpdateLibrary::~UpdateLibrary()
{
    if (handle_)
        dlclose(handle_);
}

bool UpdateLibrary::Load(const std::filesystem::path& path)
{
    // A second Load keeps the library already held and returns true, whatever the path. A relative
    // path is refused, since dlopen would search the system's library folders for a bare name.
    if (handle_ || !path.is_absolute())
        return IsPresent();
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's own symbols from serving other libraries.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    checkUpdate_ = Resolve<ZUPD_CheckUpdateFunc>(handle, "ZUPD_CheckUpdate");
    isEnabled_ = Resolve<ZUPD_IsEnabledFunc>(handle, "ZUPD_IsEnabled");
    enableUpdate_ = Resolve<ZUPD_EnableUpdateFunc>(handle, "ZUPD_EnableUpdate");
    cleanUp_ = Resolve<ZUPD_CleanUpFunc>(handle, "ZUPD_CleanUp");
    if (!checkUpdate_ || !isEnabled_ || !enableUpdate_ || !cleanUp_) {
        dlclose(handle);
        // After dlclose the addresses that did resolve point into unloaded code, so none may stay
        // behind.
        checkUpdate_ = nullptr;
        isEnabled_ = nullptr;
        enableUpdate_ = nullptr;
        cleanUp_ = nullptr;
        return false;
    }
    handle_ = handle;
    return true;
}

void UpdateLibrary::CheckUpdate(UpdateCheckRecord& record, bool userAsked) const
{
    if (handle_)
        checkUpdate_(&record, userAsked ? 1 : 0);
}

bool UpdateLibrary::IsEnabled(UpdateCheckRecord& record) const
{
    return handle_ && isEnabled_(&record) != 0;
}

void UpdateLibrary::EnableUpdate(UpdateCheckRecord& record, bool enabled) const
{
    if (handle_)
        enableUpdate_(&record, enabled ? 1 : 0);
}

void UpdateLibrary::CleanUp(UpdateCheckRecord& record) const
{
    if (handle_)
        cleanUp_(&record);
}

// The record borrows its strings: applicationName must outlive it and stay unchanged. The key is
// held in a static string for the same reason.
UpdateCheckRecord MakeUpdateCheckRecord(const VersionInfo& info, const std::string& applicationName)
{
    static const std::string registryKey(kVelkoRootKey);
    UpdateCheckRecord record{};
    record.ApplicationName = applicationName.c_str();
    record.UpdateFileAddress = kUpdateFile;
    // Each half takes 16 bits: major 2, minor 5 gives 0x00020005. The mask keeps a large minor
    // from spilling into major.
    record.VersionHigh = (static_cast<std::uint32_t>(info.GetMajor()) << 16) | (info.GetMinor() & 0xFFFF);
    record.VersionLow = (static_cast<std::uint32_t>(info.GetRelease()) << 16) | (info.GetBuild() & 0xFFFF);
    record.HomePageAddress = kHomePage;
    record.RegistryKey = registryKey.c_str();
    record.Reserved = 0;
    return record;
}
