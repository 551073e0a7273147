// A pace timer that fires only when the test says so.
#pragma once

#include "windows/view/RepaintPacer.h"

#include <functional>

// Start only records the call and keeps the callback, and Fire runs it as a single shot. A second
// Start before Fire replaces the callback, while `starts` counts both.
class FakePaceTimer : public PaceTimer {
public:
    void Start(int ms, std::function<void()> onTimeout) override
    {
        ++starts;
        lastMs = ms;
        active = true;
        onTimeout_ = std::move(onTimeout);
    }
    bool IsActive() const override { return active; }

    void Fire()
    {
        if (!active)
            return;
        // Cleared first, so IsActive already gives false inside the callback.
        active = false;
        onTimeout_();
    }

    int starts = 0;
    int lastMs = 0;
    bool active = false;

private:
    std::function<void()> onTimeout_;
};
