// The update library, when it lies beside the executable: loaded by absolute
// path, present only when all four functions resolve.
#pragma once

#include "windows/frame/UpdateCheckRecord.h"

#include <filesystem>
#include <string>

class VersionInfo;

// dirname of the running executable + "/libZubUpdate.so".
std::filesystem::path DefaultUpdateLibraryPath();

class UpdateLibrary {
public:
    UpdateLibrary() = default;
    ~UpdateLibrary();
    UpdateLibrary(const UpdateLibrary&) = delete;
    UpdateLibrary& operator=(const UpdateLibrary&) = delete;

    // False, and absent, when the file is missing or lacks a function.
    bool Load(const std::filesystem::path& path);
    bool IsPresent() const { return handle_ != nullptr; }

    // Each does nothing while absent; IsEnabled is then false.
    void CheckUpdate(UpdateCheckRecord& record, bool userAsked) const;
    bool IsEnabled(UpdateCheckRecord& record) const;
    void EnableUpdate(UpdateCheckRecord& record, bool enabled) const;
    void CleanUp(UpdateCheckRecord& record) const;

private:
    void* handle_ = nullptr;
    ZUPD_CheckUpdateFunc checkUpdate_ = nullptr;
    ZUPD_IsEnabledFunc isEnabled_ = nullptr;
    ZUPD_EnableUpdateFunc enableUpdate_ = nullptr;
    ZUPD_CleanUpFunc cleanUp_ = nullptr;
};

// The record for this program: its name, the update file and home page
// addresses, the version from info and the store key.
UpdateCheckRecord MakeUpdateCheckRecord(const VersionInfo& info, const std::string& applicationName);
