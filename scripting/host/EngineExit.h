// The exit's last resort. Script code that is stuck where the engine never
// looks at its interrupt flag (a long loop inside one of its functions, a
// system call it starts again after every interruption) cannot be ended
// the usual way. Past the exit's last point, the knock takes the engine's
// thread out of such code, back to the guarded call it is in, as a fatal
// error would; the engine is then left as it is: no script code runs again
// and it is not shut down, so that the program can close.
//
// Never while the thread runs the program's own code that script code
// called (a command, a print, the output): that code goes on undisturbed.
#pragma once

#include <csignal>

// While one lives, the thread runs the program's code.
class ProgramSection {
public:
    ProgramSection();
    ~ProgramSection();
    ProgramSection(const ProgramSection&) = delete;
    ProgramSection& operator=(const ProgramSection&) = delete;
};

// Around each guarded call: inside it the engine's code runs again, and a
// fatal error that leaves program code returns here.
class GuardedCallScope {
public:
    GuardedCallScope();
    ~GuardedCallScope();
    GuardedCallScope(const GuardedCallScope&) = delete;
    GuardedCallScope& operator=(const GuardedCallScope&) = delete;

    // After the guarded call's fatal end: it was the last resort's.
    bool TakenOut() const;

private:
    std::sig_atomic_t programDepth_;
};

// The last resort, from the knock's handler on the engine's thread.
void TakeThreadOutOfTheEngine();
// Whether it took the thread out once: the engine is left alone since.
bool EngineAbandoned();
