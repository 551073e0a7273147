// SIGTERM and SIGINT turned into a call from the event loop: the handler
// only writes a byte to a pipe that a socket notifier watches, and calls
// inHandler (async-signal-safe), which may end code that keeps the event
// loop from running. Whatever then holds the exit up, the process ends with
// status 0 once lastResort has passed since the first signal.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Under the 3 s in which an exit asked for by a signal must be done.
inline constexpr std::chrono::milliseconds kExitLastResort{2750};

class ExitSignals : public QObject {
    Q_OBJECT

public:
    // One instance at a time; the handlers stay default when the pipe
    // cannot be made.
    explicit ExitSignals(std::function<void()> onSignal, void (*inHandler)() = nullptr,
                         std::chrono::milliseconds lastResort = kExitLastResort);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

private:
    void Drain();
    void WatchTheExit(std::chrono::milliseconds lastResort) const;

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::thread lastResort_;
};
