#include "scripting/host/VelkoScriptHost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <algorithm>
#include <utility>
#include <pthread.h>
#include <thread>

#include "scripting/host/ZendApi.h"

namespace {

VS_Callbacks installed;
zend_module_entry* programModule = nullptr;

// Behind the embed library's own settings (no output buffering, no time
// limit); errors are printed into the output, never logged.
constexpr char kSettings[] = "display_errors=1\nlog_errors=0\nhtml_errors=0\n";

size_t WriteOutput(const char* bytes, size_t length)
{
    if (installed.output)
        installed.output(bytes, length);
    return length;
}

int StartEngine(sapi_module_struct* sapi)
{
    // The embed library made this string with malloc and frees it at shut-down.
    const std::size_t have = sapi->ini_entries ? std::strlen(sapi->ini_entries) : 0;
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

// What is kept free of the stack for the error path (formatting, printing
// into the console): a quarter of it, within these bounds.
constexpr std::size_t kMinReserve = 256 * 1024;
constexpr std::size_t kMaxReserve = 2 * 1024 * 1024;

VS_StackGuard stackGuard;
std::uintptr_t stackLowest = 0;
std::uintptr_t stackFloor = 0;

void (*previousExecuteEx)(zend_execute_data*) = nullptr;
void (*previousExecuteInternal)(zend_execute_data*, zval*) = nullptr;
void (*previousInterrupt)(zend_execute_data*) = nullptr;
void (*previousErrorCallback)(int, zend_string*, uint32_t, zend_string*) = nullptr;

void MeasureStack()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && size > 0) {
        stackGuard.stackSize = size;
        stackGuard.reserve = std::clamp(size / 4, kMinReserve, kMaxReserve);
        stackLowest = reinterpret_cast<std::uintptr_t>(lowest);
        stackFloor = stackLowest + stackGuard.reserve;
    }
    pthread_attr_destroy(&attributes);
}

int NestingDepth()
{
    int depth = 0;
    for (const zend_execute_data* frame = EG(current_execute_data); frame; frame = frame->prev_execute_data)
        ++depth;
    return depth;
}

// Raises the guard's fatal error when the stack is nearly used up. A fiber
// runs on a stack of its own, which the guard does not watch.
inline void CheckStack()
{
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here < stackFloor && here >= stackLowest) [[unlikely]]
        zend_error_noreturn(E_ERROR, "Maximum nesting depth of %d reached; the script recurses too deeply",
                            NestingDepth());
}

void GuardedExecuteEx(zend_execute_data* frame)
{
    CheckStack();
    previousExecuteEx(frame);
}

void GuardedExecuteInternal(zend_execute_data* frame, zval* result)
{
    CheckStack();
    if (previousExecuteInternal)
        previousExecuteInternal(frame, result);
    else
        execute_internal(frame, result);
}

// The budget's watchdog: a thread that, once the running budget is used
// up, asks the engine to stop at its next step (the interrupt flag the
// engine's own timer sets); the interrupt then raises the fatal error.
class Watchdog {
public:
    Watchdog() = default;
    ~Watchdog() { Quit(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Cheap enough for every call: the thread is woken only when it would
    // sleep past the new deadline (it sleeps until the old one, then looks
    // again), so a stop leaves it asleep.
    void Start(long milliseconds)
    {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            if (!thread_.joinable())
                thread_ = std::thread([this] { Run(); });
            milliseconds_ = milliseconds;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            armed_ = true;
            expired.store(false);
            running.store(true);
            wake = deadline_ < sleepsUntil_;
        }
        if (wake)
            wake_.notify_one();
    }

    void Stop()
    {
        const std::lock_guard lock(mutex_);
        armed_ = false;
        expired.store(false);
        running.store(false);
        exitRequested.store(false);
    }

    void Quit()
    {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
            armed_ = false;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        thread_ = {};
        quit_ = false;
    }

    long Milliseconds() const { return milliseconds_; }

    std::atomic<bool> expired{false};
    std::atomic<bool> running{false};
    std::atomic<bool> exitRequested{false};

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!armed_) {
                sleepsUntil_ = std::chrono::steady_clock::time_point::max();
                wake_.wait(lock);
                continue;
            }
            if (std::chrono::steady_clock::now() >= deadline_) {
                armed_ = false;
                expired.store(true);
                zend_atomic_bool_store(&EG(vm_interrupt), true);
                continue;
            }
            sleepsUntil_ = deadline_;
            wake_.wait_until(lock, sleepsUntil_);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::chrono::steady_clock::time_point deadline_{};
    std::chrono::steady_clock::time_point sleepsUntil_ = std::chrono::steady_clock::time_point::max();
    std::atomic<long> milliseconds_{0};
    bool armed_ = false;
    bool quit_ = false;
};

Watchdog watchdog;

void OnInterrupt(zend_execute_data* frame)
{
    if (watchdog.exitRequested.exchange(false))
        zend_error_noreturn(E_ERROR, "Script code ended: the program is closing");
    if (watchdog.expired.exchange(false)) {
        const char* script = zend_get_executed_filename();
        const long budget = watchdog.Milliseconds();
        if (budget % 1000 == 0)
            zend_error_noreturn(E_ERROR, "The script %s ran longer than its budget of %ld seconds", script,
                                budget / 1000);
        zend_error_noreturn(E_ERROR, "The script %s ran longer than its budget of %ld ms", script, budget);
    }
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

void NoteError(int type, zend_string* file, uint32_t line, zend_string* message)
{
    if ((type & E_ERROR) && IsMemoryError(message))
        outOfMemory = true;
    previousErrorCallback(type, file, line, message);
}

void InstallGuards()
{
    previousErrorCallback = zend_error_cb;
    zend_error_cb = NoteError;
    MeasureStack();
    previousExecuteEx = zend_execute_ex;
    zend_execute_ex = GuardedExecuteEx;
    previousExecuteInternal = zend_execute_internal;
    zend_execute_internal = GuardedExecuteInternal;
    previousInterrupt = zend_interrupt_function;
    zend_interrupt_function = OnInterrupt;
}

void RemoveGuards()
{
    watchdog.Quit();
    zend_execute_ex = previousExecuteEx;
    zend_execute_internal = previousExecuteInternal;
    zend_interrupt_function = previousInterrupt;
    zend_error_cb = previousErrorCallback;
    stackLowest = stackFloor = 0;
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
    zend_execute_data* const frame = EG(current_execute_data);
    volatile bool completed = false;
    zend_try {
        CheckStack();
        body(context);
        completed = true;
    } zend_catch {
        EG(current_execute_data) = frame;
    } zend_end_try();
    return completed;
}

VS_StackGuard VS_GetStackGuard()
{
    return stackGuard;
}

void VS_StartBudget(long milliseconds)
{
    watchdog.Start(milliseconds);
}

void VS_StopBudget()
{
    watchdog.Stop();
}

void VS_InterruptForExit()
{
    if (!watchdog.running.load())
        return;
    watchdog.exitRequested.store(true);
    zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
}

bool VS_TakeOutOfMemory()
{
    return std::exchange(outOfMemory, false);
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

void VS_ResetCode()
{
    php_request_shutdown(nullptr);
    php_request_startup();
    RequestStarted();
}

void VS_RestoreState() {}

void VS_Cleanup()
{
    RemoveGuards();
    php_embed_shutdown();
    installed = {};
    programModule = nullptr;
}
