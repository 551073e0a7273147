/*
 * Keeps the installed offer handler and supplies the default file checks and answers that
 * implementations may override.
 */
#include "session/seams/DccOffers.h"

#include "session/ConnectionContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DccOffers* installed = nullptr;

}  // namespace

std::optional<std::uint64_t> DccOffers::FileSizeOf(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open. fstat then examines the
    // very file that was opened, whatever happens to the path.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!regular)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool DccOffers::HoldsPath(const std::string&)
{
    return false;
}

bool DccOffers::PathTaken(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so even a dangling symlink counts as taken.
    return lstat(path.c_str(), &info) == 0 || HoldsPath(path);
}

bool DccOffers::AdmitOffer(ConnectionContext&, std::string_view, std::optional<DccOfferKind>)
{
    return true;
}

void InstallDccOffers(DccOffers* offers)
{
    installed = offers;
}

DccOffers* InstalledDccOffers()
{
    return installed;
}
