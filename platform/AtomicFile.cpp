/*
 * Writes files so that the target path never shows half-written content. The content goes into a
 * temporary file in the same folder, which is synced and only then given its final name: by
 * rename, which replaces an existing file, or by link, which refuses one. The folder is synced
 * last, so that the new name reaches the disk too. Writes pass through WriteAllTo, where a
 * simulated disk limit can make them fail as a full disk would.
 */
#include "platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomPart = 6;

std::atomic<bool> diskSimulated{false};
std::mutex diskMutex;
std::optional<std::size_t> diskSpace;

// How many of `wanted` bytes the simulated disk takes: all without one.
std::size_t DiskRoom(std::size_t wanted)
{
    // Without a simulation this returns before the mutex is touched.
    if (!diskSimulated.load(std::memory_order_relaxed))
        return wanted;
    const std::lock_guard<std::mutex> hold(diskMutex);
    // Looked at again under the lock, since the simulation may have ended after the flag was read.
    if (!diskSpace)
        return wanted;
    const std::size_t room = std::min(wanted, *diskSpace);
    *diskSpace -= room;
    return room;
}

void SyncFolder(const std::filesystem::path& folder)
{
    // A bare file name has an empty parent path, which stands for the current folder.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A new temporary file beside path, holding content with the mode and
// synced; its name, or none (nothing left behind) when it cannot be made.
std::optional<std::string> WriteTemporaryBeside(const std::filesystem::path& path, std::string_view content,
                                                mode_t mode)
{
    // mkostemp replaces the six X characters in place, so temp afterwards holds the real name.
    // Staying in the target's folder matters because rename and link do not work across file
    // systems.
    std::string temp = path.string() + std::string(kTemporaryMark) + std::string(kRandomPart, 'X');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // mkostemp creates the file for its owner alone, so the wanted mode is set explicitly. The
    // sync must succeed before the file gets its final name, or a crash could leave that name with
    // missing content.
    const bool written = fchmod(fd, mode) == 0 && WriteAllTo(fd, content) && fsync(fd) == 0;
    // Closed even after a failed write; a failing close also counts as a failed file.
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temp.c_str());
        return std::nullopt;
    }
    return temp;
}

}  // namespace

bool IsTemporaryFileName(std::string_view name, std::string_view fileName)
{
    // The length test comes first and keeps the later slices within the name. For "a.ini", the
    // name "a.ini.tmp-Ab12Cd" has 5 + 5 + 6 = 16 characters and matches.
    if (name.size() != fileName.size() + kTemporaryMark.size() + kRandomPart || !name.starts_with(fileName)
        || name.substr(fileName.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    return std::all_of(name.end() - kRandomPart, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool WriteAllTo(int fd, std::string_view content, std::size_t* written)
{
    const char* data = content.data();
    std::size_t left = content.size();
    const auto report = [&](bool ok) {
        if (written)
            *written = content.size() - left;
        return ok;
    };
    while (left > 0) {
        // With 10 bytes to write and 4 left on the simulated disk, the first round writes 4, and
        // the second finds no room and fails with 4 reported as written.
        const std::size_t room = DiskRoom(left);
        if (room == 0) {
            errno = ENOSPC;
            return report(false);
        }
        const ssize_t n = write(fd, data, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return report(false);
        }
        // write may take fewer bytes than asked; the loop goes on with the rest.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return report(true);
}

void SimulateDiskSpace(std::optional<std::size_t> bytes)
{
    const std::lock_guard<std::mutex> hold(diskMutex);
    diskSpace = bytes;
    diskSimulated = bytes.has_value();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode)
{
    const std::optional<std::string> temp = WriteTemporaryBeside(path, content, mode);
    if (!temp)
        return false;
    // rename swaps the file in one step, so a reader opens either the old content or the new.
    if (rename(temp->c_str(), path.c_str()) != 0) {
        unlink(temp->c_str());
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

bool CreateFileExclusively(const std::filesystem::path& path, std::string_view content, mode_t mode)
{
    const std::optional<std::string> temp = WriteTemporaryBeside(path, content, mode);
    if (!temp)
        return false;
    // link fails when path already exists, so of several callers creating the same file just one
    // succeeds.
    const bool linked = link(temp->c_str(), path.c_str()) == 0;
    // Kept because the unlink below may change errno, and the caller should see why the link
    // failed.
    const int linkError = errno;
    // Done in both cases: after a successful link the content lives on under path.
    unlink(temp->c_str());
    if (!linked) {
        errno = linkError;
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Cleared only once the file is open, so a failed open leaves content as it was; a failed read
    // leaves the part read so far.
    content.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        content.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}
