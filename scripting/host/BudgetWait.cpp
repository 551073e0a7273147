/*
 * Waits for descriptors and side threads on behalf of the engine's thread, measured by the one
 * watchdog that WaitUnderBudgetOf stores and that must be set before the other functions here are
 * called. RunAsideWithinBudget turns the end of a thread's work into a readable descriptor, so
 * WaitWithinBudget serves both cases.
 */
#include "scripting/host/BudgetWait.h"

#include "scripting/host/ScriptWatchdog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

ScriptWatchdog* watchdog = nullptr;

// Done once the work wrote to the descriptor.
struct AsideWork {
    ~AsideWork() { close(done); }
    int done = -1;
};

}  // namespace

void WaitUnderBudgetOf(ScriptWatchdog& budget)
{
    watchdog = &budget;
}

ScriptWatchdog& RunningBudget()
{
    return *watchdog;
}

bool BudgetEnded()
{
    return watchdog->Ended() != ScriptWatchdog::End::None;
}

bool WaitWithinBudget(int fd, short events)
{
    for (;;) {
        if (BudgetEnded())
            return false;
        int timeout = -1;
        if (watchdog->Running()) {
            // Rounded up: 0.3 ms left must give a 1 ms wait, as 0 would count as run out. A wait
            // that times out or is interrupted comes round again and measures anew.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(watchdog->Left()).count();
            if (left <= 0) {
                watchdog->Expire();
                return false;
            }
            timeout = static_cast<int>(std::min<decltype(left)>(left, INT_MAX));
        }
        pollfd wait{fd, events, 0};
        const int ready = poll(&wait, 1, timeout);
        // An error is the caller's to find on the descriptor.
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true;
    }
}

bool RunAsideWithinBudget(std::function<void()> work)
{
    // Shared by the caller and the thread, so the descriptor closes only when both have let go,
    // and work that outlives the wait still writes to its own.
    auto aside = std::make_shared<AsideWork>();
    aside->done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (aside->done < 0) {
        work();
        return true;
    }
    const auto task = [aside, work = std::move(work)] {
        work();
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(aside->done, &one, sizeof one);
    };
    try {
        std::thread(task).detach();
    } catch (const std::system_error&) {
        task();
        return true;
    }
    return WaitWithinBudget(aside->done, POLLIN);
}
