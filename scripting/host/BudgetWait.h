// The engine's thread waiting for something (a descriptor, a thread's work)
// no longer than the running budget allows: an exit signal or the budget's
// end stops the wait, and a budget that ran out meanwhile ends at once.
#pragma once

#include <functional>

class ScriptWatchdog;

// After the watchdog is installed.
void WaitUnderBudgetOf(ScriptWatchdog& watchdog);
ScriptWatchdog& RunningBudget();

// Whether the running call must end.
bool BudgetEnded();
// Until the descriptor is ready for the poll events: false when the budget
// ended first. Without a running budget, as long as it takes.
bool WaitWithinBudget(int fd, short events);
// Runs work on a thread of its own and waits for it within the budget:
// false when the budget ended first, and then the work goes on alone. It
// must share nothing with the engine; what it fills in it owns with the
// caller (through a shared pointer).
bool RunAsideWithinBudget(std::function<void()> work);
