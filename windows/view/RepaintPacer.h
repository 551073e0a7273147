// Paces repaints: the first request runs the action at once, the requests
// that come within the interval after it run it once when it ends. While
// every interval brings requests (a flood), the intervals grow longer, so
// that each repaint, with its flush to the screen, serves more lines; an
// interval without requests brings back the short one.
#pragma once

#include <QTimer>

#include <functional>
#include <memory>

// A single-shot timer the pacer runs on; tests give their own.
class PaceTimer {
public:
    virtual ~PaceTimer() = default;
    virtual void Start(int ms, std::function<void()> onTimeout) = 0;
    virtual bool IsActive() const = 0;
};

class QtPaceTimer : public PaceTimer {
public:
    QtPaceTimer();
    void Start(int ms, std::function<void()> onTimeout) override;
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onTimeout_;
};

class RepaintPacer {
public:
    static constexpr int kIntervalMs = 16;
    static constexpr int kBusyIntervalMs = 48;

    // A null timer is a QTimer.
    explicit RepaintPacer(std::function<void()> action, std::unique_ptr<PaceTimer> timer = nullptr);

    void Request();
    void SetTimer(std::unique_ptr<PaceTimer> timer);

private:
    void Run(int intervalMs);

    std::function<void()> action_;
    std::unique_ptr<PaceTimer> timer_;
    bool pending_ = false;
};
