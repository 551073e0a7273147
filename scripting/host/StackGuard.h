// The stack guard: script code is not entered deeper once less than the
// reserve is left of the stack it runs on, the thread's own or a Fiber's
// (the engine reports every switch between them). A call that would go
// deeper dies with a fatal error naming its nesting depth.
#pragma once

#include <cstddef>

struct StackBounds {
    std::size_t stackSize = 0;
    std::size_t reserve = 0;
};

struct _zend_module_entry;

// On the engine's thread, after its start-up: hooks the engine's calls.
// Calls into programModule's functions are marked as the program's code.
void InstallStackGuard(const _zend_module_entry* programModule);
void RemoveStackGuard();
// The thread's own stack.
StackBounds MainStackBounds();
// Back on the thread's stack (a new request has no fibers).
void GuardMainStack();
// Raises the guard's fatal error when the stack is nearly used up.
void CheckScriptStack();
