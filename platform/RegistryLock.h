// The lock file beside a store: an exclusive flock held for the object's
// lifetime, so that one commit at a time rewrites the store.
#pragma once

#include <chrono>
#include <filesystem>

class RegistryLock {
public:
    // Locks "<store>.lock", made when missing, waiting up to wait for
    // another holder. When it is not held, errno tells why.
    RegistryLock(const std::filesystem::path& store, std::chrono::milliseconds wait);
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    // From now on every wait ends by `end` at the latest; with `end` past,
    // a lock held elsewhere is tried once. Async-signal-safe, for an exit
    // signal's handler.
    static void EndWaitsBy(std::chrono::steady_clock::time_point end);

    bool Held() const { return fd_ >= 0; }
    // Another holder kept it for the whole wait.
    bool TimedOut() const { return timedOut_; }

private:
    int fd_;
    bool timedOut_ = false;
};
