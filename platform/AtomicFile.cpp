#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

bool WriteAll(int fd, std::string_view content)
{
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder)
{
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
    std::string temp = path.string() + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temp.c_str());
        return std::nullopt;
    }
    return temp;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode)
{
    const std::optional<std::string> temp = WriteTemporaryBeside(path, content, mode);
    if (!temp)
        return false;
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
    const bool linked = link(temp->c_str(), path.c_str()) == 0;
    const int linkError = errno;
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
