// The budget reaches into script sockets: a read or write waits no longer
// than what is left of the running budget, and once the budget has ended
// every read and write fails at once, so that a call such as
// file_get_contents() of a server that sends a byte now and then returns.
#pragma once

class ScriptWatchdog;

// After the engine's start-up: every transport's streams go through it.
void CutSocketsAtTheBudget(ScriptWatchdog& watchdog);
