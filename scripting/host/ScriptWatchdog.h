// The budget's watchdog: a thread that ends the running script code once
// its budget is used up or an exit signal asked for it. It sets the
// engine's interrupt flag, which the engine checks at its next step, and
// sends the engine's thread a signal whose handler is installed without
// SA_RESTART, so that a blocking system call (sleep, a read) returns early;
// both again every 50 ms until the call stops.
//
// Once the program is closing, every budget ends by the end of the exit's
// grace at the latest, and past the exit's last point a knock that finds the
// engine's thread still inside the engine takes it out (see EngineExit.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <thread>

class ScriptWatchdog {
public:
    enum class End { None, Budget, Exit };
    // Ignored by default and sent by nothing else here.
    static constexpr int kKnockSignal = SIGURG;

    ScriptWatchdog() = default;
    ~ScriptWatchdog() { Remove(); }
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // On the engine's thread, which is the one woken.
    bool Install();
    void Remove();

    // Cheap enough for every call: the thread is woken only when it would
    // sleep past the new deadline (it sleeps until the old one, then looks
    // again), so a stop leaves it asleep. Nothing left of the exit's grace
    // ends the call at its first step.
    void Start(long milliseconds);
    void Stop();
    // From a signal handler (async-signal-safe); nothing when no budget runs.
    void RequestExit();
    // From a signal handler, any thread: the program is closing. The running
    // call ends; every later one ends by the grace's end (a second call ends
    // the grace at once); from lastPoint on, a knock takes a thread stuck in
    // the engine out of it. For good: a closing program does not reopen.
    void BeginExit(std::chrono::milliseconds grace, std::chrono::milliseconds lastPoint);
    // What is left of the exit's grace; negative while the program is not
    // closing.
    std::chrono::milliseconds GraceLeft() const;

    // Why the running call must end; None while it may go on.
    End Ended() const;
    bool Running() const { return running_.load(std::memory_order_relaxed); }
    long Milliseconds() const { return milliseconds_; }
    // What is left of the running budget (on the engine's thread).
    std::chrono::steady_clock::duration Left() const;
    // On the engine's thread, when a wait cut at the deadline timed out:
    // the budget ends now rather than when the thread next looks.
    void Expire();

    // What a knock does besides interrupting a system call, on the
    // engine's thread. The time-out of the wait under way is set to zero,
    // so that a wait the engine starts again after the interruption
    // returns at once; returns the one set before (waits nest).
    static timeval* SetInterruptedWait(timeval* wait);
    // Called by a knock once the exit's last point has passed; may not return.
    void SetLastResort(void (*lastResort)()) { lastResort_ = lastResort; }

private:
    void Run();
    void Wake() const;
    void Knock() const;
    friend void OnKnock(int);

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
    // The running deadline is the end of the exit's grace.
    std::atomic<bool> endsWithTheExit_{false};
    // On the monotonic clock, in ns; kNever until the program closes.
    static constexpr std::int64_t kNever = INT64_MAX;
    std::atomic<std::int64_t> graceEnd_{kNever};
    std::atomic<std::int64_t> lastPoint_{kNever};
    void (*volatile lastResort_)() = nullptr;
};
