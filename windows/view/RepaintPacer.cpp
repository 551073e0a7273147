/*
 * Runs the action and starts a timer; requests made while it runs only set pending_, which the
 * timeout turns into one more run. With requests at 0, 5, 9 and 30 ms the action runs at about 0,
 * 16 and 64 ms.
 */
#include "windows/view/RepaintPacer.h"

QtPaceTimer::QtPaceTimer()
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTimeout_)
            onTimeout_();
    });
}

void QtPaceTimer::Start(int ms, std::function<void()> onTimeout)
{
    onTimeout_ = std::move(onTimeout);
    timer_.start(ms);
}

RepaintPacer::RepaintPacer(std::function<void()> action, std::unique_ptr<PaceTimer> timer) : action_(std::move(action))
{
    SetTimer(std::move(timer));
}

void RepaintPacer::SetTimer(std::unique_ptr<PaceTimer> timer)
{
    timer_ = timer ? std::move(timer) : std::make_unique<QtPaceTimer>();
    // Replacing the timer drops its callback, so a waiting request is run now or it would be lost.
    if (pending_) {
        pending_ = false;
        Run(kIntervalMs);
    }
}

void RepaintPacer::Request()
{
    if (timer_->IsActive()) {
        pending_ = true;
        return;
    }
    Run(kIntervalMs);
}

void RepaintPacer::Run(int intervalMs)
{
    action_();
    timer_->Start(intervalMs, [this] {
        if (pending_) {
            pending_ = false;
            Run(kBusyIntervalMs);
        }
    });
}
