/*
 * Runs the PHP engine inside the program through its embed library. Set-up starts the engine with
 * its own output function and settings, then hooks its errors, interrupts, calls and sockets; code
 * runs through VS_Guarded, which turns a fatal error into a false return. When a started budget
 * ends, the interrupt hook raises a fatal error, which the error hook has printed and then turns
 * into a jump back to the guarded call. Requests can be ended and started anew between set-up and
 * clean-up, and one watchdog serves them all.
 */
#include "scripting/host/VelkoScriptHost.h"

#include "scripting/host/BudgetWait.h"
#include "scripting/host/BudgetedCalls.h"
#include "scripting/host/EngineExit.h"
#include "scripting/host/EngineLimits.h"
#include "scripting/host/HashMemoryCeiling.h"
#include "scripting/host/NameLookup.h"
#include "scripting/host/RequestEnd.h"
#include "scripting/host/ScriptWatchdog.h"
#include "scripting/host/SocketDeadline.h"
#include "scripting/host/StackGuard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "scripting/host/ZendApi.h"
#include <zend_fibers.h>

namespace {

VS_Callbacks installed;
zend_module_entry* programModule = nullptr;

// Behind the embed library's own settings (no output buffering, no time
// limit); errors are printed into the output, never logged.
constexpr char kSettings[] = "display_errors=1\nlog_errors=0\nhtml_errors=0\n";

size_t WriteOutput(const char* bytes, size_t length)
{
    const ProgramSection section;
    if (installed.output)
        installed.output(bytes, length);
    return length;
}

int StartEngine(sapi_module_struct* sapi)
{
    // The embed library made this string with malloc and frees it at shut-down.
    const std::size_t have = sapi->ini_entries ? std::strlen(sapi->ini_entries) : 0;
    // The copy overwrites the old terminator and brings its own, which sizeof counts. The field is
    // set only after success, since a failed realloc leaves the old block with its owner.
    auto* entries = static_cast<char*>(std::realloc(sapi->ini_entries, have + sizeof kSettings));
    if (!entries)
        return FAILURE;
    std::memcpy(entries + have, kSettings, sizeof kSettings);
    sapi->ini_entries = entries;
    return php_module_startup(sapi, programModule);
}

// What the embed library does after its own request start-up.
void RequestStarted()
{
    PG(during_request_startup) = 0;
    SG(headers_sent) = 1;
    SG(request_info).no_headers = 1;
}

ScriptWatchdog watchdog;
// Whether the running call's end was told; the code entered after it dies
// without a word.
bool endTold = false;

void (*previousInterrupt)(zend_execute_data*) = nullptr;
void (*previousErrorCallback)(int, zend_string*, uint32_t, zend_string*) = nullptr;

[[noreturn]] void EndScriptCode(ScriptWatchdog::End end)
{
    // The flag is set before the message is raised, so code that still runs afterwards in the same
    // call, such as a destructor, is ended without a second message. Starting or stopping a budget
    // clears it.
    if (std::exchange(endTold, true))
        zend_bailout();
    if (end == ScriptWatchdog::End::Exit)
        zend_error_noreturn(E_ERROR, "Script code ended: the program is closing");
    const char* script = zend_get_executed_filename();
    const long budget = watchdog.Milliseconds();
    // A budget of 30000 reads as 30 seconds, one of 1500 as 1500 ms.
    if (budget % 1000 == 0)
        zend_error_noreturn(E_ERROR, "The script %s ran longer than its budget of %ld seconds", script, budget / 1000);
    zend_error_noreturn(E_ERROR, "The script %s ran longer than its budget of %ld ms", script, budget);
}

void OnInterrupt(zend_execute_data* frame)
{
    if (const ScriptWatchdog::End end = watchdog.Ended(); end != ScriptWatchdog::End::None)
        EndScriptCode(end);
    if (previousInterrupt)
        previousInterrupt(frame);
}

bool outOfMemory = false;

bool IsMemoryError(const zend_string* message)
{
    if (!message)
        return false;
    const std::string_view text(ZSTR_VAL(message), ZSTR_LEN(message));
    return text.starts_with("Allowed memory size of") || text.starts_with("Out of memory");
}

constexpr int kFatalErrors = E_ERROR | E_CORE_ERROR | E_COMPILE_ERROR | E_USER_ERROR | E_RECOVERABLE_ERROR | E_PARSE;

void NoteError(int type, zend_string* file, uint32_t line, zend_string* message)
{
    // Noted before the jump below, and kept until VS_TakeOutOfMemory or the request's end clears
    // it.
    if ((type & E_ERROR) && IsMemoryError(message))
        outOfMemory = true;
    // A fatal error ends the running call, as the engine's handling does;
    // that handling would also mark every object as destructed, so that no
    // script's destructor would run at the unloading any more.
    if ((type & kFatalErrors) && !(type & E_DONT_BAIL) && EG(bailout)) {
        // E_DONT_BAIL makes the previous callback return after its report; the memory limit then
        // goes back to the configured one, and the jump lands in the innermost zend_try. Without
        // EG(bailout) there would be nowhere to land, hence the condition.
        previousErrorCallback(type | E_DONT_BAIL, file, line, message);
        zend_set_memory_limit(PG(memory_limit));
        zend_bailout();
    }
    previousErrorCallback(type, file, line, message);
}

// Runs after the engine's start-up, whose hooks it saves for passing calls on and for
// RemoveGuards. It has to run on the engine's thread, the one the watchdog wakes, and the waits
// get their budget before the sockets are cut.
void InstallGuards()
{
    previousErrorCallback = zend_error_cb;
    zend_error_cb = NoteError;
    InstallStackGuard(programModule);
    previousInterrupt = zend_interrupt_function;
    zend_interrupt_function = OnInterrupt;
    watchdog.Install();
    watchdog.SetLastResort(TakeThreadOutOfTheEngine);
    WaitUnderBudgetOf(watchdog);
    CutSocketsAtTheBudget();
    KeepCallsToTheBudget();
    KeepHashesUnderTheMemoryLimit();
    InstallEngineLimits();
}

void RemoveGuards()
{
    // Goes first, so that the watchdog does not knock while the hooks are being put back.
    watchdog.Remove();
    RemoveStackGuard();
    zend_interrupt_function = previousInterrupt;
    zend_error_cb = previousErrorCallback;
}

struct EvalText {
    const char* text;
    std::size_t length;
};

void RunEval(void* context)
{
    const auto* code = static_cast<const EvalText*>(context);
    zend_eval_stringl_ex(code->text, code->length, nullptr, "console", true);
}

}  // namespace

bool VS_Setup(const VS_Callbacks& callbacks, zend_module_entry& module)
{
    installed = callbacks;
    programModule = &module;
    php_embed_module.ub_write = WriteOutput;
    php_embed_module.php_ini_ignore = 1;
    php_embed_module.php_ini_ignore_cwd = 1;
    php_embed_module.startup = StartEngine;
    if (php_embed_init(0, nullptr) == FAILURE)
        return false;
    RequestStarted();
    InstallGuards();
    return true;
}

bool VS_Guarded(void (*body)(void* context), void* context)
{
    if (EngineAbandoned())
        return false;
    // A fatal error jumps over the script's frames, which leaves the engine's current frame
    // pointing at one that was abandoned; the catch puts this one back.
    zend_execute_data* const frame = EG(current_execute_data);
    // A fiber must not be suspended from inside the body: this function's frame and its bailout
    // point would be left behind on the fiber's stack.
    const bool inFiber = EG(current_fiber_context) != EG(main_fiber_context);
    if (inFiber)
        zend_fiber_switch_block();
    // Set between setjmp and a possible longjmp, after which a plain local would have an
    // indeterminate value.
    volatile bool completed = false;
    {
        const GuardedCallScope scope;
        zend_try {
            CheckScriptStack();
            body(context);
            completed = true;
        } zend_catch {
            EG(current_execute_data) = frame;
        } zend_end_try();
        // The thread was taken out of the engine in the middle of its work, so the engine is left
        // alone from here on, the fiber block included.
        if (scope.TakenOut())
            return false;
    }
    if (inFiber)
        zend_fiber_switch_unblock();
    return completed;
}

VS_StackGuard VS_GetStackGuard()
{
    const StackBounds bounds = MainStackBounds();
    return {bounds.stackSize, bounds.reserve};
}

void VS_StartBudget(long milliseconds)
{
    endTold = false;
    watchdog.Start(milliseconds);
}

void VS_StopBudget()
{
    watchdog.Stop();
    endTold = false;
}

bool VS_BudgetEnded()
{
    return watchdog.Ended() != ScriptWatchdog::End::None;
}

void VS_InterruptForExit()
{
    watchdog.RequestExit();
}

void VS_BeginExit(long graceMilliseconds, long lastPointMilliseconds)
{
    watchdog.BeginExit(std::chrono::milliseconds(graceMilliseconds), std::chrono::milliseconds(lastPointMilliseconds));
}

long VS_ExitGraceLeft()
{
    return static_cast<long>(watchdog.GraceLeft().count());
}

bool VS_Abandoned()
{
    return EngineAbandoned();
}

void VS_SetAddressLookup(VS_AddressLookup lookup)
{
    SetAddressLookup(lookup);
}

bool VS_TakeOutOfMemory()
{
    // Reading clears it, so one failure is reported once.
    return std::exchange(outOfMemory, false);
}

std::size_t VS_MemoryUsage()
{
    return zend_memory_usage(false);
}

const char* VS_RunningScript()
{
    return zend_get_executed_filename();
}

bool VS_Eval(std::string_view code)
{
    EvalText text{code.data(), code.size()};
    return VS_Guarded(RunEval, &text);
}

HashTable* VS_GetFunctionTable()
{
    return EG(function_table);
}

void VS_SaveState() {}

void VS_EndRequest(VS_ShutdownPieces& pieces)
{
    if (EngineAbandoned())
        return;
    EndRequestPieceByPiece(pieces);
    outOfMemory = false;
}

void VS_StartRequest()
{
    php_request_startup();
    RequestStarted();
    GuardMainStack();
}

void VS_RestoreState() {}

// The rest of the embed library's shut-down, whose request has ended.
void VS_Cleanup()
{
    RemoveGuards();
    // The hooks come off in either case, but an engine abandoned halfway is not shut down, and
    // what it holds is left to the end of the process.
    if (EngineAbandoned())
        return;
    php_module_shutdown();
    sapi_shutdown();
    std::free(php_embed_module.ini_entries);
    php_embed_module.ini_entries = nullptr;
    installed = {};
    programModule = nullptr;
}
