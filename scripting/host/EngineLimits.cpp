#include "scripting/host/EngineLimits.h"

#include <string>
#include <string_view>

#include "scripting/host/ZendApi.h"

namespace {

using ModifyHandler = int (*)(zend_ini_entry*, zend_string*, void*, void*, void*, int);

ModifyHandler setMemoryLimit = nullptr;
zend_ulong memoryCeiling = 0;
std::string ceilingText;

// The engine reads the limit unsigned, so "-1" means none and a negative
// quantity that overflows wraps; only a text that reads the same both ways,
// not negative and not above the ceiling, is let through.
bool WithinCeiling(zend_string* value)
{
    zend_string* signedError = nullptr;
    zend_string* unsignedError = nullptr;
    const zend_long asSigned = zend_ini_parse_quantity(value, &signedError);
    const zend_ulong asUnsigned = zend_ini_parse_uquantity(value, &unsignedError);
    if (signedError)
        zend_string_release(signedError);
    if (unsignedError)
        zend_string_release(unsignedError);
    return asSigned >= 0 && static_cast<zend_ulong>(asSigned) == asUnsigned
        && asUnsigned <= memoryCeiling;
}

int OnMemoryLimitChange(zend_ini_entry* entry, zend_string* value, void* arg1, void* arg2, void* arg3, int stage)
{
    if ((stage == ZEND_INI_STAGE_RUNTIME || stage == ZEND_INI_STAGE_HTACCESS) && !WithinCeiling(value)) {
        php_error_docref(nullptr, E_WARNING, "memory_limit cannot be raised above %s", ceilingText.c_str());
        return FAILURE;
    }
    return setMemoryLimit(entry, value, arg1, arg2, arg3, stage);
}

struct Refusal {
    std::string_view name;
    const char* why;
};

constexpr Refusal kRefused[] = {
    {"pcntl_fork", "a second copy of the program would share its connections"},
    {"pcntl_exec", "it would replace the program"},
    {"pcntl_signal", "the program handles its signals itself"},
    {"pcntl_async_signals", "the program handles its signals itself"},
    {"pcntl_sigprocmask", "the program handles its signals itself"},
    {"pcntl_alarm", "the alarm signal would end the program"},
    {"dl", "scripts load no extension"},
};

ZEND_NAMED_FUNCTION(Refused)
{
    (void)return_value;
    const zend_string* name = EX(func)->common.function_name;
    for (const Refusal& refusal : kRefused)
        if (refusal.name == std::string_view(ZSTR_VAL(name), ZSTR_LEN(name)))
            zend_throw_error(nullptr, "%s() is refused in scripts: %s", ZSTR_VAL(name), refusal.why);
}

void CapMemoryLimit()
{
    auto* entry = static_cast<zend_ini_entry*>(zend_hash_str_find_ptr(EG(ini_directives), ZEND_STRL("memory_limit")));
    if (!entry || !entry->value || entry->on_modify == OnMemoryLimitChange)
        return;
    setMemoryLimit = entry->on_modify;
    memoryCeiling = zend_ini_parse_uquantity_warn(entry->value, entry->name);
    ceilingText.assign(ZSTR_VAL(entry->value), ZSTR_LEN(entry->value));
    entry->on_modify = OnMemoryLimitChange;
}

void RefuseFunctions()
{
    for (const Refusal& refusal : kRefused) {
        auto* function = static_cast<zend_function*>(
            zend_hash_str_find_ptr(CG(function_table), refusal.name.data(), refusal.name.size()));
        if (function && function->type == ZEND_INTERNAL_FUNCTION)
            function->internal_function.handler = Refused;
    }
}

}  // namespace

void InstallEngineLimits()
{
    CapMemoryLimit();
    RefuseFunctions();
}
