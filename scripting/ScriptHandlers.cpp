#include "scripting/ScriptHandlers.h"

#include "scripting/VelkoScript.h"

#include <algorithm>

namespace {

struct HandlerCall {
    zval* handler;
    zval* arguments;
    std::uint32_t count;
    int result;
};

// Inside the guard: the call, the report of what it threw, the conversion
// of its result and the release of every value (each may run script code).
void RunHandler(void* context)
{
    auto* call = static_cast<HandlerCall*>(context);
    zval returned;
    ZVAL_UNDEF(&returned);
    const bool called = call_user_function(nullptr, nullptr, call->handler, &returned, call->count, call->arguments)
        == SUCCESS;
    for (std::uint32_t i = 0; i < call->count; ++i)
        zval_ptr_dtor(&call->arguments[i]);
    if (EG(exception)) {
        zend_exception_error(EG(exception), E_WARNING);
        zend_clear_exception();
    } else if (called && !Z_ISUNDEF(returned)) {
        call->result = static_cast<int>(zval_get_long(&returned));
    }
    zval_ptr_dtor(&returned);
}

}  // namespace

TScriptEvent::TScriptEvent(zval* handler, int id, zend_long handle) : id_(static_cast<std::int8_t>(id)), handle_(handle)
{
    ZVAL_COPY(&handler_, handler);
}

TScriptEvent::~TScriptEvent()
{
    zval_ptr_dtor(&handler_);
}

int TScriptEvent::Call(VelkoScript& bridge, const ScriptEventArgs& args) const
{
    zval handler;
    ZVAL_COPY(&handler, &handler_);
    int result = 1;
    if (zend_is_callable(&handler, 0, nullptr)) {
        std::array<zval, 4> arguments;
        HandlerCall call{&handler, arguments.data(), BuildEventArguments(id_, args, arguments), 1};
        if (bridge.RunGuarded(RunHandler, &call))
            result = call.result;
    }
    zval_ptr_dtor(&handler);
    return result;
}

zend_long ScriptHandlers::Add(zval* handler, int id)
{
    const zend_long handle = ++lastHandle_;
    lists_[static_cast<std::size_t>(id)].push_back(std::make_shared<const TScriptEvent>(handler, id, handle));
    return handle;
}

void ScriptHandlers::Remove(zend_long handle, int id)
{
    auto& list = lists_[static_cast<std::size_t>(id)];
    const auto found = std::find_if(list.begin(), list.end(), [handle](const auto& entry) {
        return entry->Handle() == handle;
    });
    if (found != list.end())
        list.erase(found);
}

void ScriptHandlers::Clear()
{
    for (auto& list : lists_)
        list.clear();
}

void EndScriptIfNestedFatal()
{
    VelkoScript* bridge = ScriptHost();
    if (bridge && bridge->TakeNestedFatal())
        zend_bailout();
}
