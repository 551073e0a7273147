// Replacing a file's whole content so that readers see the old or the new
// content, never a mix: temporary file, fsync, rename, fsync of the folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode = 0600);

// Whether name is one of the temporary files the two writers here make
// beside a file named fileName: "<fileName>.tmp-" and six letters or digits.
bool IsTemporaryFileName(std::string_view name, std::string_view fileName);

// Creates the file with this content unless it exists already, published
// whole (temporary file, fsync, link), so no reader sees it part-written.
// False when it exists (errno EEXIST) or cannot be made.
bool CreateFileExclusively(const std::filesystem::path& path, std::string_view content, mode_t mode = 0600);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content);

// Writes all of content, going on after short writes and interruptions;
// false with errno set when a write fails. `written` gets how many bytes
// went out.
bool WriteAllTo(int fd, std::string_view content, std::size_t* written = nullptr);

// Test seam, a full disk: writes through WriteAllTo (the store's and the
// logs') fail with ENOSPC once `bytes` more have gone out; none lifts it.
void SimulateDiskSpace(std::optional<std::size_t> bytes);
