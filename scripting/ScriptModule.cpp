/*
 * Defines the functions that scripts call and the module entry through which the PHP engine learns
 * of them. A call parses its arguments, then goes through ScriptHost() to the bridge and, for
 * windows and dialogs, on to the program; when either is absent it does nothing or gives null,
 * mrNone or -1. Functions that run commands, print or show dialogs look for a nested fatal before
 * they return, since other script code may have run inside them. Module start-up registers the
 * constants first and the classes second.
 */
#include "scripting/ScriptModule.h"

#include "scripting/ScriptClasses.h"
#include "scripting/ScriptHandlers.h"
#include "scripting/ScriptProgram.h"
#include "scripting/VelkoScript.h"
#include "session/ConnectionContext.h"
#include "session/channel/ChannelModel.h"
#include "settings/VersionInfo.h"

#include <string>
#include <string_view>

namespace {

// Null both without a bridge and with a bridge that has no program, so callers need one test only.
ScriptProgram* Program()
{
    VelkoScript* bridge = ScriptHost();
    return bridge ? bridge->Program() : nullptr;
}

// Server and channel both come from the active window. When that is no channel window the command
// runs with a null channel; without a server the line is dropped silently.
void RunActiveCommand(std::string_view line)
{
    ScriptProgram* program = Program();
    ConnectionContext* server = program ? program->ActiveServer() : nullptr;
    if (server)
        server->ExecuteCommand(program->ActiveChannel(), line);
}

void PrintActive(std::string_view text)
{
    if (ScriptProgram* program = Program())
        program->PrintInActiveWindow(text);
}

// mrNone (0) stands for a closing program as well as a missing one. The pause lasts until
// ShowDialog() has returned, so handlers that run while the dialog is open get budgets of their
// own.
int RunDialog(const ScriptDialog& dialog)
{
    // A closing program does not wait for the user.
    if (ProgramClosing())
        return ScriptDialogValue::mrNone;
    // The time the user reads the dialog is not the script's.
    const VelkoScript::BudgetPause pause(ScriptHost());
    ScriptProgram* program = Program();
    return program ? program->ShowDialog(dialog) : ScriptDialogValue::mrNone;
}

// The cast of a null pointer is null too, so no active channel window and no program at all both
// give the script null.
void ReturnCurrentChannel(zval* result)
{
    ScriptProgram* program = Program();
    const auto* channel = program ? qobject_cast<const ChannelModel*>(program->ActiveChannel()) : nullptr;
    if (channel)
        MakeChannelObject(result, *channel);
    else
        ZVAL_NULL(result);
}

void ReturnVersion(zval* result)
{
    SetScriptString(result, TheVersionInfo().GetVersionText());
}

// Accepts 0 to kScriptEventCount - 1. The full zend_long is compared before callers narrow it to
// int, so 4294967296 is refused instead of turning into event 0. On false an exception is pending
// and the caller has to return.
bool ValidEvent(zend_long id)
{
    if (id >= 0 && id < kScriptEventCount)
        return true;
    zend_throw_error(nullptr, ZEND_LONG_FMT " is not a valid event for %s", id, get_active_function_name());
    return false;
}

}  // namespace

PHP_FUNCTION(cmd)
{
    char* text = nullptr;
    size_t length = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "s", &text, &length) == FAILURE)
        RETURN_THROWS();
    RunActiveCommand(std::string_view(text, length));
    // The command can raise events and so run handlers within this call. If one of them died, the
    // calling script is not to go on as if nothing had happened.
    EndScriptIfNestedFatal();
}

PHP_FUNCTION(DisplayOnActiveWin)
{
    char* text = nullptr;
    size_t length = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "s", &text, &length) == FAILURE)
        RETURN_THROWS();
    PrintActive(std::string_view(text, length));
    EndScriptIfNestedFatal();
}

PHP_FUNCTION(GetCurrentChannel)
{
    ZEND_PARSE_PARAMETERS_NONE();
    ReturnCurrentChannel(return_value);
}

PHP_FUNCTION(GetVersion)
{
    ZEND_PARSE_PARAMETERS_NONE();
    ReturnVersion(return_value);
}

// The missing type asks for the plain box. The chosen button is dropped, so the script gets null.
PHP_FUNCTION(ShowMessage)
{
    char* text = nullptr;
    size_t length = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "s", &text, &length) == FAILURE)
        RETURN_THROWS();
    RunDialog({std::string_view(text, length), std::nullopt, ScriptDialogValue::mbOK});
    EndScriptIfNestedFatal();
}

// Only the text is required; type and buttons keep their starting values when the script leaves
// them out. Narrowing the type to a byte makes 258 the same as 2, mtInformation.
PHP_FUNCTION(MessageDlg)
{
    char* text = nullptr;
    size_t length = 0;
    zend_long type = ScriptDialogValue::mtInformation;
    zend_long buttons = ScriptDialogValue::mbOK;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "s|ll", &text, &length, &type, &buttons) == FAILURE)
        RETURN_THROWS();
    // The type is taken as one byte.
    const int chosen = RunDialog({std::string_view(text, length), static_cast<std::uint8_t>(type),
                                  static_cast<std::uint32_t>(buttons)});
    EndScriptIfNestedFatal();
    RETURN_LONG(chosen);
}

// The result is the handle that RemoveEvent() takes together with the same event id; -1 means that
// nothing was registered.
PHP_FUNCTION(RegisterEvent)
{
    zval* handler = nullptr;
    zend_long id = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "zl", &handler, &id) == FAILURE)
        RETURN_THROWS();
    if (!ValidEvent(id))
        RETURN_THROWS();
    // Tested here so that a bad callback fails at the registering call and not when the event is
    // fired.
    if (!zend_is_callable(handler, 0, nullptr)) {
        zend_throw_error(nullptr, "Invalid callback passed to %s", get_active_function_name());
        RETURN_THROWS();
    }
    VelkoScript* bridge = ScriptHost();
    // A handler kept past the unloading would hold what the engine frees.
    if (bridge && bridge->Unloading()) {
        // A warning, not an exception: a destructor that registers a handler during the unloading
        // continues with -1.
        php_error_docref(nullptr, E_WARNING, "no handler is registered while the scripts unload");
        RETURN_LONG(-1);
    }
    RETURN_LONG(bridge ? bridge->Handlers().Add(handler, static_cast<int>(id)) : -1);
}

PHP_FUNCTION(RemoveEvent)
{
    zend_long handle = 0;
    zend_long id = 0;
    if (zend_parse_parameters(ZEND_NUM_ARGS(), "ll", &handle, &id) == FAILURE)
        RETURN_THROWS();
    if (!ValidEvent(id))
        RETURN_THROWS();
    if (VelkoScript* bridge = ScriptHost())
        bridge->Handlers().Remove(handle, static_cast<int>(id));
}

namespace {

// The last number of each list is the count of required arguments. It has to agree with the
// parsing above: MessageDlg has 1 here and "s|ll" there.
ZEND_BEGIN_ARG_INFO_EX(arginfo_text, 0, 0, 1)
    ZEND_ARG_INFO(0, text)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_none, 0, 0, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_message_dlg, 0, 0, 1)
    ZEND_ARG_INFO(0, text)
    ZEND_ARG_INFO(0, type)
    ZEND_ARG_INFO(0, buttons)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_register_event, 0, 0, 2)
    ZEND_ARG_INFO(0, handler)
    ZEND_ARG_INFO(0, event)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_remove_event, 0, 0, 2)
    ZEND_ARG_INFO(0, handle)
    ZEND_ARG_INFO(0, event)
ZEND_END_ARG_INFO()

const zend_function_entry kFunctions[] = {
    PHP_FE(cmd, arginfo_text)
    PHP_FE(DisplayOnActiveWin, arginfo_text)
    PHP_FE(GetCurrentChannel, arginfo_none)
    PHP_FE(GetVersion, arginfo_none)
    PHP_FE(ShowMessage, arginfo_text)
    PHP_FE(MessageDlg, arginfo_message_dlg)
    PHP_FE(RegisterEvent, arginfo_register_event)
    PHP_FE(RemoveEvent, arginfo_remove_event)
    PHP_FE_END
};

// Constants and classes belong to the module, so they outlive every reload.
PHP_MINIT_FUNCTION(velko)
{
    (void)type;
    // The engine uses module_number to know which module owns a constant.
    RegisterScriptConstants(module_number);
    RegisterScriptClasses();
    return SUCCESS;
}

// The empty slots after the start-up function include those for request start and end, so starting
// a new request for a reload does not register anything again.
zend_module_entry module = {
    STANDARD_MODULE_HEADER,
    "Basic Velko functions",
    kFunctions,
    PHP_MINIT(velko),
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    STANDARD_MODULE_PROPERTIES,
};

}  // namespace

// Gives out the static entry itself, because the engine writes to it when it registers the module.
zend_module_entry& ScriptModule()
{
    return module;
}

// Has to run before window or transfer objects are made, since their Make functions use the class
// pointers set here.
void RegisterScriptClasses()
{
    RegisterMemberClasses();
    RegisterWindowClasses();
    RegisterTransferClass();
}
