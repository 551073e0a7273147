// The PHP engine inside the program: set up once with the program's module,
// then code runs in it until the clean-up. One engine per process.
#pragma once

#include <cstddef>
#include <string_view>

struct _zend_array;
struct _zend_module_entry;

struct VS_Callbacks {
    // Everything the engine prints, error messages included, in pieces of
    // any length that are not NUL-terminated.
    int (*output)(const char* bytes, std::size_t length) = nullptr;
};

// Starts the engine with the module registered: its start-up function has
// run when this returns. Reads no php.ini and loads no extension; a script
// cannot raise the memory limit it starts with, and the process-control
// functions that would break the program throw an Error. False when the
// engine did not start; then nothing else may be called.
bool VS_Setup(const VS_Callbacks& callbacks, _zend_module_entry& module);

// Runs body(context) so that a fatal error ends only body: false when one
// did. Too near the end of the stack, body does not run: the fatal error
// of the stack guard ends it. The engine's frame state is restored; body must hold no object
// with a destructor while engine code runs. Inside a Fiber, body cannot
// switch fibers (the program's frames below it could not be left). A fatal
// error ends only the call: no object loses its destructor by it.
bool VS_Guarded(void (*body)(void* context), void* context);

// Runs PHP code (named "console" in messages); what it defines stays for
// later calls. An uncaught exception or exit() ends only this code. False
// when a fatal error ended it.
bool VS_Eval(std::string_view code);

// The engine's global function table.
_zend_array* VS_GetFunctionTable();

// The script code the end of a request runs, piece by piece: each shutdown
// function, each destructor, and last what is left (output handlers, the
// streams' ends) in a guarded call of its own.
class VS_ShutdownPieces {
public:
    virtual ~VS_ShutdownPieces() = default;
    // Before a piece: its budget in ms, for the script that defines its
    // code (the file of its function or class; "" for the engine's own).
    // 0 leaves it out (a destructor left out never runs).
    virtual long Budget(std::string_view script) = 0;
    // After a piece that ran (to its end or not).
    virtual void Ran(std::string_view script) = 0;
};

// A reload: VS_SaveState, VS_EndRequest, VS_StartRequest, the scripts
// again, VS_RestoreState. Ending the request runs script code (shutdown
// functions, destructors), under the budgets the pieces give; then user
// functions, classes, globals and the include_once record go; the
// module's stay.
void VS_SaveState();
void VS_EndRequest(VS_ShutdownPieces& pieces);
void VS_StartRequest();
void VS_RestoreState();

// The stack guard: script code is not entered deeper once less than the
// reserve is left of the stack it runs on (the thread's, sized from its
// real stack, or a Fiber's). A call that would go deeper dies with a fatal
// error naming its nesting depth.
struct VS_StackGuard {
    std::size_t stackSize = 0;
    std::size_t reserve = 0;
};
// The thread's own stack.
VS_StackGuard VS_GetStackGuard();

// The wall-clock budget of one call into script code: started when the
// call starts, stopped when it returns. Once it runs out, the running
// script code dies with a fatal error naming the script and the budget,
// a blocking system call under way returns early, and any script code
// entered before the stop dies at once. Starting again replaces the
// running budget.
void VS_StartBudget(long milliseconds);
void VS_StopBudget();
// Whether the running budget ran out or an exit signal ended it.
bool VS_BudgetEnded();
// Called from a signal handler (async-signal-safe): while a budget runs,
// the running script code is ended at its next step (a blocking call
// returns early), and so is any entered until the budget stops.
void VS_InterruptForExit();

// The program is closing, for good (from a signal handler, any thread;
// async-signal-safe). The running script code ends as by
// VS_InterruptForExit; every later call ends by the end of the grace (a
// second call ends the grace at once). From lastPoint on, script code
// stuck where the engine never looks at its budget (a long loop inside one
// of its functions) is left where it is: the guarded call it is in returns
// false, and the engine is abandoned.
void VS_BeginExit(long graceMilliseconds, long lastPointMilliseconds);
// What is left of the exit's grace in ms; negative while the program is not
// closing.
long VS_ExitGraceLeft();
// Whether the engine was abandoned at the exit: no script code runs since,
// VS_Guarded does nothing, and only VS_Cleanup may be called.
bool VS_Abandoned();

// What host-name look-ups of script code go through, in getaddrinfo's
// form; null puts getaddrinfo back. They run aside from the engine's thread,
// which waits for one no longer than the budget.
using VS_AddressLookup = int (*)(const char* host, const char* service, const struct addrinfo* hints,
                                 struct addrinfo** result);
void VS_SetAddressLookup(VS_AddressLookup lookup);

// Whether the last fatal error was the memory limit (or the engine's
// allocator failing); reading clears it.
bool VS_TakeOutOfMemory();
// Bytes the engine's allocator hands out now.
std::size_t VS_MemoryUsage();
// The file of the script code running now; "console" for evaluated code.
const char* VS_RunningScript();

// Shuts the engine down after VS_EndRequest; an abandoned engine is only
// let go of.
void VS_Cleanup();
