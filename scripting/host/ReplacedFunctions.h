// The engine's internal functions that the program replaces by its own;
// a replacement may still call the engine's.
#pragma once

#include <string_view>

#include "scripting/host/ZendApi.h"

// The engine's function of that name runs the handler from now on (when
// the engine has one, and it is not that handler already).
void ReplaceEngineFunction(std::string_view name, zif_handler handler);
// From inside a replacement: the engine's own handler of the running function.
zif_handler EngineHandlerOf(zend_execute_data* execute_data);
