// Runs the Qt event loop until a condition holds or a time-out passes.
#pragma once

#include <functional>

// True when the condition held before the time-out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for the given time (to show that something does not happen).
void RunEventLoopFor(int milliseconds);
