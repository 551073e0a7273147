// The engine's functions that wait past any budget (they start a wait
// again after every interruption, or wait for a program to end) replaced by
// ones that keep to the running budget: time_sleep_until, the host-name
// look-ups, the shell commands (exec, system, passthru, shell_exec and the
// backtick operator), popen's programs and proc_close, and
// stream_socket_pair's sockets. A program still running at the budget's end is
// killed; each function otherwise does what the engine's does.
#pragma once

// After the engine's start-up and the budget's waits.
void KeepCallsToTheBudget();
