// Programs that script code runs and waits for. A waiting engine would sit
// until the program ends; here the wait ends with the running budget, and
// the program is killed then, so that the wait returns.
#pragma once

#include <sys/types.h>

// A command run through /bin/sh -c, as popen runs it but in a process group
// of its own, so that what the shell starts is killed with it. One end of a
// pipe to the command: its standard output (reading) or its standard
// input (writing). -1 in pid with errno set when it cannot start.
struct ShellCommand {
    pid_t pid = -1;
    int fd = -1;  // ours
};
ShellCommand StartShellCommand(const char* command, bool reading);

// The wait status of the child, killing its process group once the budget
// has ended; -1 when it is not a child of ours.
int WaitForChild(pid_t pid);
// Until the child has ended, within the budget, leaving it to be reaped; a
// child still running at the budget's end is killed, with the processes it
// started (a shell's command).
void AwaitChildEnd(pid_t pid);
// The status as pclose gives it to scripts: the exit code of a program that
// exited.
int ScriptExitStatus(int status);
