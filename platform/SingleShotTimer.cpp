/*
 * Runs the stored action when a Qt timer fires once; the action stays stored until the next Start
 * replaces it.
 */
#include "platform/SingleShotTimer.h"

QtSingleShotTimer::QtSingleShotTimer()
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The action may start the timer again.
        const std::function<void()> action = onTimeout_;
        if (action)
            action();
    });
}

void QtSingleShotTimer::Start(int ms, std::function<void()> onTimeout)
{
    onTimeout_ = std::move(onTimeout);
    timer_.start(ms);
}
