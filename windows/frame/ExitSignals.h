// SIGTERM and SIGINT turned into a call from the event loop: the handler
// only writes a byte to a pipe that a socket notifier watches, and calls
// inHandler (async-signal-safe), which may end code that keeps the event
// loop from running.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

class ExitSignals : public QObject {
    Q_OBJECT

public:
    // One instance at a time; the handlers stay default when the pipe
    // cannot be made.
    explicit ExitSignals(std::function<void()> onSignal, void (*inHandler)() = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

private:
    void Drain();

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
