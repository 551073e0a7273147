#include "scripting/host/VelkoScriptHost.h"

#include <cstdlib>
#include <cstring>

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
    return true;
}

bool VS_Guarded(void (*body)(void* context), void* context)
{
    zend_execute_data* const frame = EG(current_execute_data);
    volatile bool completed = false;
    zend_try {
        body(context);
        completed = true;
    } zend_catch {
        EG(current_execute_data) = frame;
    } zend_end_try();
    return completed;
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
    php_embed_shutdown();
    installed = {};
    programModule = nullptr;
}
