#include "scripting/host/ScriptWatchdog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "scripting/host/ZendApi.h"

namespace {

// Ignored by default and sent by nothing else here.
constexpr int kKnockSignal = SIGURG;
constexpr auto kKnockInterval = std::chrono::milliseconds(50);

// Only there so that the signal interrupts the system call it arrives in.
void OnKnock(int) {}

}  // namespace

bool ScriptWatchdog::Install()
{
    if (installed_)
        return true;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnKnock;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(kKnockSignal, &action, &previousKnock_);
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
    sigaction(kKnockSignal, &previousKnock_, nullptr);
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
        milliseconds_ = milliseconds;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        armed_ = true;
        expired_.store(false);
        exitRequested_.store(false);
        running_.store(true);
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

ScriptWatchdog::End ScriptWatchdog::Ended() const
{
    if (exitRequested_.load(std::memory_order_relaxed))
        return End::Exit;
    if (expired_.load(std::memory_order_relaxed))
        return End::Budget;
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
    pthread_kill(engineThread_, kKnockSignal);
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
