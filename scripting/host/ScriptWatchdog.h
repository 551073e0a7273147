// The budget's watchdog: a thread that ends the running script code once
// its budget is used up or an exit signal asked for it. It sets the
// engine's interrupt flag, which the engine checks at its next step, and
// sends the engine's thread a signal whose handler is installed without
// SA_RESTART, so that a blocking system call (sleep, a read) returns early;
// both again every 50 ms until the call stops.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <thread>

class ScriptWatchdog {
public:
    enum class End { None, Budget, Exit };

    ScriptWatchdog() = default;
    ~ScriptWatchdog() { Remove(); }
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // On the engine's thread, which is the one woken.
    bool Install();
    void Remove();

    // Cheap enough for every call: the thread is woken only when it would
    // sleep past the new deadline (it sleeps until the old one, then looks
    // again), so a stop leaves it asleep.
    void Start(long milliseconds);
    void Stop();
    // From a signal handler (async-signal-safe); nothing when no budget runs.
    void RequestExit();

    // Why the running call must end; None while it may go on.
    End Ended() const;
    bool Running() const { return running_.load(std::memory_order_relaxed); }
    long Milliseconds() const { return milliseconds_; }
    // What is left of the running budget (on the engine's thread).
    std::chrono::steady_clock::duration Left() const;
    // On the engine's thread, when a wait cut at the deadline timed out:
    // the budget ends now rather than when the thread next looks.
    void Expire();

private:
    void Run();
    void Wake() const;
    void Knock() const;

    std::mutex mutex_;
    std::thread thread_;
    pthread_t engineThread_{};
    int wakeFd_ = -1;
    bool installed_ = false;
    struct sigaction previousKnock_ {};
    std::chrono::steady_clock::time_point deadline_{};
    std::chrono::steady_clock::time_point sleepsUntil_ = std::chrono::steady_clock::time_point::max();
    long milliseconds_ = 0;
    bool armed_ = false;
    bool quit_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> expired_{false};
    std::atomic<bool> exitRequested_{false};
};
