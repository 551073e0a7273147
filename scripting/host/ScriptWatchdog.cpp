#include "scripting/host/ScriptWatchdog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "scripting/host/ZendApi.h"

namespace {

constexpr auto kKnockInterval = std::chrono::milliseconds(50);

ScriptWatchdog* installedWatchdog = nullptr;
std::atomic<timeval*> interruptedWait{nullptr};

// The steady clock's own time base, read without the library (a signal
// handler calls it).
std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::chrono::steady_clock::time_point FromMonotonic(std::int64_t ns)
{
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

}  // namespace

// The signal interrupts the system call it arrives in; the wait under way
// gives up its time-out; past the exit's last point a thread stuck in the
// engine is taken out.
void OnKnock(int)
{
    const int saved = errno;
    if (timeval* wait = interruptedWait.load(std::memory_order_relaxed)) {
        wait->tv_sec = 0;
        wait->tv_usec = 0;
    }
    ScriptWatchdog* watchdog = installedWatchdog;
    if (watchdog && watchdog->lastResort_ && MonotonicNs() >= watchdog->lastPoint_.load())
        watchdog->lastResort_();
    errno = saved;
}

bool ScriptWatchdog::Install()
{
    if (installed_)
        return true;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    installedWatchdog = this;
    struct sigaction action {};
    action.sa_handler = OnKnock;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(ScriptWatchdog::kKnockSignal, &action, &previousKnock_);
    engineThread_ = pthread_self();
    installed_ = true;
    return true;
}

void ScriptWatchdog::Remove()
{
    if (!installed_)
        return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        armed_ = false;
    }
    Wake();
    if (thread_.joinable())
        thread_.join();
    thread_ = {};
    quit_ = false;
    running_.store(false);
    sigaction(ScriptWatchdog::kKnockSignal, &previousKnock_, nullptr);
    installedWatchdog = nullptr;
    close(wakeFd_);
    wakeFd_ = -1;
    installed_ = false;
}

void ScriptWatchdog::Start(long milliseconds)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (!installed_)
            return;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        const auto now = std::chrono::steady_clock::now();
        milliseconds_ = milliseconds;
        deadline_ = now + std::chrono::milliseconds(milliseconds);
        const std::int64_t graceEnd = graceEnd_.load();
        const bool endsWithTheExit = graceEnd != kNever && FromMonotonic(graceEnd) <= deadline_;
        if (endsWithTheExit)
            deadline_ = FromMonotonic(graceEnd);
        endsWithTheExit_.store(endsWithTheExit);
        armed_ = true;
        exitRequested_.store(false);
        running_.store(true);
        expired_.store(deadline_ <= now);
        if (expired_.load())
            zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
        wake = deadline_ < sleepsUntil_;
    }
    if (wake)
        Wake();
}

void ScriptWatchdog::Stop()
{
    const std::lock_guard lock(mutex_);
    armed_ = false;
    running_.store(false);
    expired_.store(false);
    exitRequested_.store(false);
}

void ScriptWatchdog::RequestExit()
{
    if (!running_.load())
        return;
    exitRequested_.store(true);
    zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
    Wake();
}

void ScriptWatchdog::BeginExit(std::chrono::milliseconds grace, std::chrono::milliseconds lastPoint)
{
    const std::int64_t now = MonotonicNs();
    std::int64_t never = kNever;
    if (graceEnd_.compare_exchange_strong(never, now + std::chrono::nanoseconds(grace).count()))
        lastPoint_.store(now + std::chrono::nanoseconds(lastPoint).count());
    else
        graceEnd_.store(std::min(graceEnd_.load(), now));
    RequestExit();
}

std::chrono::milliseconds ScriptWatchdog::GraceLeft() const
{
    const std::int64_t end = graceEnd_.load();
    if (end == kNever)
        return std::chrono::milliseconds(-1);
    const std::int64_t left = std::max<std::int64_t>(end - MonotonicNs(), 0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(left));
}

ScriptWatchdog::End ScriptWatchdog::Ended() const
{
    if (exitRequested_.load(std::memory_order_relaxed))
        return End::Exit;
    if (expired_.load(std::memory_order_relaxed))
        return endsWithTheExit_.load(std::memory_order_relaxed) ? End::Exit : End::Budget;
    return End::None;
}

std::chrono::steady_clock::duration ScriptWatchdog::Left() const
{
    return deadline_ - std::chrono::steady_clock::now();
}

void ScriptWatchdog::Expire()
{
    if (!running_.load())
        return;
    expired_.store(true);
    zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
}

timeval* ScriptWatchdog::SetInterruptedWait(timeval* wait)
{
    return interruptedWait.exchange(wait, std::memory_order_relaxed);
}

void ScriptWatchdog::Wake() const
{
    const std::uint64_t one = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    errno = saved;
}

void ScriptWatchdog::Knock() const
{
    zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
    pthread_kill(engineThread_, ScriptWatchdog::kKnockSignal);
}

void ScriptWatchdog::Run()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        const auto now = std::chrono::steady_clock::now();
        auto until = std::chrono::steady_clock::time_point::max();
        if (armed_) {
            if (now >= deadline_)
                expired_.store(true);
            if (expired_.load() || exitRequested_.load()) {
                Knock();
                until = now + kKnockInterval;
            } else {
                until = deadline_;
            }
        }
        sleepsUntil_ = until;
        lock.unlock();
        int timeout = -1;
        if (until != std::chrono::steady_clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            timeout = static_cast<int>(std::max<decltype(left)>(left, 0));
        }
        pollfd wake{wakeFd_, POLLIN, 0};
        if (poll(&wake, 1, timeout) > 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
        }
        lock.lock();
    }
}
