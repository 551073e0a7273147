// A timer that runs an action once after a pause: what a class that waits
// holds, so that a test can give it a timer it runs by hand.
#pragma once

#include <QTimer>

#include <functional>

class SingleShotTimer {
public:
    virtual ~SingleShotTimer() = default;
    // Runs onTimeout once, ms from now; a start while active starts anew.
    virtual void Start(int ms, std::function<void()> onTimeout) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class QtSingleShotTimer : public SingleShotTimer {
public:
    QtSingleShotTimer();
    void Start(int ms, std::function<void()> onTimeout) override;
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onTimeout_;
};
