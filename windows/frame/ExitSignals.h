// SIGTERM, SIGINT and SIGHUP turned into a call from the event loop: the
// handler only writes a byte to a pipe that a socket notifier watches, and
// calls inHandler (async-signal-safe), which may end code that keeps the
// event loop from running. From the first signal on, waits for the store's
// lock end at once, and whatever then holds the exit up, the process ends
// with kForcedExitStatus once lastResort has passed, saying on stderr which
// steps of the exit it cut.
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
// The run's last commit waits for the store's lock until then at the most,
// leaving the last resort room for the rest.
inline constexpr std::chrono::milliseconds kExitStoreBound{2250};
// The status of a process the last resort ended.
inline constexpr int kForcedExitStatus = 124;

// The steps of the exit that the last resort names when it cuts them.
enum class ExitStep : unsigned {
    QuitAndLogs = 1,  // the server windows gone: QUIT sent, logs closed
    Scripts = 2,      // the frame gone, with the scripts' exit
    Store = 4,        // the last commit made or given up
};
// Async-signal-safe.
void MarkExitStepDone(ExitStep step);

class ExitSignals : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // One instance at a time; the handlers stay default when the pipe
    // cannot be made. A SIGHUP ignored from the start stays ignored.
    explicit ExitSignals(std::function<void()> onSignal, void (*inHandler)() = nullptr,
                         std::chrono::milliseconds lastResort = kExitLastResort);
    // Finish().
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // An exit as bounded as a signal's, asked for without one (the display
    // went away): what the handler does, but onSignal is not called.
    void BeginBoundedExit();
    // When the first signal came (or BeginBoundedExit); none before.
    std::optional<Clock::time_point> ExitBegan() const;
    // The bound of the run's last commit after a signal; none without one.
    std::optional<Clock::time_point> StoreDeadline() const;
    // The handlers go back to what they were and the last resort's watch
    // ends: the program's own steps are done. Once.
    void Finish();

private:
    void Drain();
    void WatchTheExit(std::chrono::milliseconds lastResort) const;

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::thread lastResort_;
};
