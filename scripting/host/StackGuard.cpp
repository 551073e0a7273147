#include "scripting/host/StackGuard.h"

#include "scripting/host/EngineExit.h"

#include <algorithm>
#include <cstdint>
#include <pthread.h>

#include "scripting/host/ZendApi.h"
#include <zend_fibers.h>
#include <zend_observer.h>

namespace {

// What is kept free of the stack for the error path (formatting, printing
// into the console): a quarter of it, within these bounds.
constexpr std::size_t kMinReserve = 256 * 1024;
constexpr std::size_t kMaxReserve = 2 * 1024 * 1024;

// The engine's record of a fiber's stack begins with its lowest usable
// address and its size.
struct FiberStack {
    void* pointer;
    std::size_t size;
};

StackBounds mainBounds;
const zend_module_entry* programModule = nullptr;
std::uintptr_t mainLowest = 0;
// The stack script code runs on now.
std::uintptr_t stackLowest = 0;
std::uintptr_t stackFloor = 0;
bool guarding = false;

void (*previousExecuteEx)(zend_execute_data*) = nullptr;
void (*previousExecuteInternal)(zend_execute_data*, zval*) = nullptr;

std::size_t ReserveOf(std::size_t size)
{
    return std::clamp(size / 4, kMinReserve, kMaxReserve);
}

void Guard(std::uintptr_t lowest, std::size_t size)
{
    stackLowest = lowest;
    stackFloor = lowest + ReserveOf(size);
}

void MeasureMainStack()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && size > 0) {
        mainBounds.stackSize = size;
        mainBounds.reserve = ReserveOf(size);
        mainLowest = reinterpret_cast<std::uintptr_t>(lowest);
    }
    pthread_attr_destroy(&attributes);
}

// Called on the old stack just before the switch.
void OnFiberSwitch(zend_fiber_context*, zend_fiber_context* to)
{
    if (!guarding)
        return;
    if (!to->stack) {
        GuardMainStack();
        return;
    }
    const auto* stack = reinterpret_cast<const FiberStack*>(to->stack);
    Guard(reinterpret_cast<std::uintptr_t>(stack->pointer), stack->size);
}

int NestingDepth()
{
    int depth = 0;
    for (const zend_execute_data* frame = EG(current_execute_data); frame; frame = frame->prev_execute_data)
        ++depth;
    return depth;
}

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

void ExecuteInternal(zend_execute_data* frame, zval* result)
{
    if (previousExecuteInternal)
        previousExecuteInternal(frame, result);
    else
        execute_internal(frame, result);
}

// Every internal function goes through here: the calls into the program's
// own module are marked as the program's code on the way.
void GuardedExecuteInternal(zend_execute_data* frame, zval* result)
{
    CheckStack();
    if (frame->func->internal_function.module == programModule) [[unlikely]] {
        const ProgramSection section;
        ExecuteInternal(frame, result);
        return;
    }
    ExecuteInternal(frame, result);
}

}  // namespace

void InstallStackGuard(const zend_module_entry* module)
{
    programModule = module;
    MeasureMainStack();
    GuardMainStack();
    // The engine's start-up made the list of observers anew.
    zend_observer_fiber_switch_register(OnFiberSwitch);
    guarding = true;
    previousExecuteEx = zend_execute_ex;
    zend_execute_ex = GuardedExecuteEx;
    previousExecuteInternal = zend_execute_internal;
    zend_execute_internal = GuardedExecuteInternal;
}

void RemoveStackGuard()
{
    zend_execute_ex = previousExecuteEx;
    zend_execute_internal = previousExecuteInternal;
    guarding = false;
    stackLowest = stackFloor = 0;
}

StackBounds MainStackBounds()
{
    return mainBounds;
}

void GuardMainStack()
{
    Guard(mainLowest, mainBounds.stackSize);
}

void CheckScriptStack()
{
    CheckStack();
}
