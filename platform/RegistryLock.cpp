/*
 * Polls for an exclusive flock, sleeping between tries, until it is granted, fails for a reason
 * other than contention, or a deadline passes. The deadline is the earlier of the caller's own and
 * one shared by the whole process.
 */
#include "platform/RegistryLock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock's count at which every wait ends.
std::atomic<Clock::rep> waitsEnd{std::numeric_limits<Clock::rep>::max()};
// A signal handler stores this value; an atomic built on a hidden lock could deadlock if the
// signal interrupted its holder.
static_assert(std::atomic<Clock::rep>::is_always_lock_free);

Clock::time_point WaitsEnd()
{
    return Clock::time_point(Clock::duration(waitsEnd.load()));
}

}  // namespace

void RegistryLock::EndWaitsBy(Clock::time_point end)
{
    waitsEnd = end.time_since_epoch().count();
}

RegistryLock::RegistryLock(const std::filesystem::path& store, std::chrono::milliseconds wait)
    : fd_(open((store.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (fd_ < 0)
        return;
    const Clock::time_point ownDeadline = Clock::now() + wait;
    std::chrono::milliseconds pause(1);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        // Read each time: an exit signal may shorten a wait under way.
        const Clock::time_point deadline = std::min(ownDeadline, WaitsEnd());
        const Clock::time_point now = Clock::now();
        if (error != EWOULDBLOCK || now >= deadline) {
            timedOut_ = error == EWOULDBLOCK;
            close(fd_);
            fd_ = -1;
            // Restored because close may overwrite errno, which callers read.
            errno = error;
            return;
        }
        // Capped at the time left: with 10 ms to go and a pause of 32, it sleeps 10 and tries once
        // more.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

RegistryLock::~RegistryLock()
{
    if (fd_ >= 0)
        close(fd_);
}
