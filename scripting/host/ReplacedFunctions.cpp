#include "scripting/host/ReplacedFunctions.h"

#include <string>
#include <unordered_map>

namespace {

std::unordered_map<std::string, zif_handler>& EngineHandlers()
{
    static std::unordered_map<std::string, zif_handler> handlers;
    return handlers;
}

}  // namespace

void ReplaceEngineFunction(std::string_view name, zif_handler handler)
{
    auto* function = static_cast<zend_function*>(zend_hash_str_find_ptr(CG(function_table), name.data(), name.size()));
    if (!function || function->type != ZEND_INTERNAL_FUNCTION || function->internal_function.handler == handler)
        return;
    EngineHandlers()[std::string(name)] = function->internal_function.handler;
    function->internal_function.handler = handler;
}

zif_handler EngineHandlerOf(zend_execute_data* execute_data)
{
    const zend_string* name = EX(func)->common.function_name;
    return EngineHandlers().at(std::string(ZSTR_VAL(name), ZSTR_LEN(name)));
}
