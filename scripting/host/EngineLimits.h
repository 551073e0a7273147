// What no script may change: a memory limit above the one the engine
// started with, and the process-control functions that would break the
// program around the engine (they throw an Error saying why).
#pragma once

// After the engine's start-up.
void InstallEngineLimits();
