#include "scripting/ScriptHandlers.h"

#include "scripting/VelkoScript.h"
#include "scripting/host/VelkoScriptHost.h"

#include <algorithm>
#include <utility>

namespace {

struct HandlerCall {
    const zval* handler;
    std::int8_t id;
    const ScriptEventArgs* args;
    int result;
};

// Everything that may run script code stays inside the guard: the test
// (which may autoload), the call, the report of what it threw, the
// conversion of its result and the release of every value.
void RunHandler(void* context)
{
    auto* call = static_cast<HandlerCall*>(context);
    zval handler;
    ZVAL_COPY(&handler, call->handler);
    if (zend_is_callable(&handler, 0, nullptr)) {
        std::array<zval, 4> arguments;
        const std::uint32_t count = BuildEventArguments(call->id, *call->args, arguments);
        zval returned;
        ZVAL_UNDEF(&returned);
        const bool called = call_user_function(nullptr, nullptr, &handler, &returned, count, arguments.data())
            == SUCCESS;
        for (std::uint32_t i = 0; i < count; ++i)
            zval_ptr_dtor(&arguments[i]);
        if (EG(exception)) {
            zend_exception_error(EG(exception), E_WARNING);
            zend_clear_exception();
        } else if (called && !Z_ISUNDEF(returned)) {
            call->result = static_cast<int>(zval_get_long(&returned));
        }
        zval_ptr_dtor(&returned);
    }
    zval_ptr_dtor(&handler);
}

void ReleaseValue(void* value)
{
    zval_ptr_dtor(static_cast<zval*>(value));
}

}  // namespace

TScriptEvent::TScriptEvent(zval* handler, int id, zend_long handle) : id_(static_cast<std::int8_t>(id)), handle_(handle)
{
    ZVAL_COPY(&handler_, handler);
}

// The last reference may run a destructor of the script's: a script call.
TScriptEvent::~TScriptEvent()
{
    if (VelkoScript* bridge = ScriptHost())
        bridge->RunGuarded(ReleaseValue, &handler_);
    else
        VS_Guarded(ReleaseValue, &handler_);
}

int TScriptEvent::Call(VelkoScript& bridge, const ScriptEventArgs& args) const
{
    HandlerCall call{&handler_, id_, &args, 1};
    return bridge.RunGuarded(RunHandler, &call) ? call.result : 1;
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
    if (found == list.end())
        return;
    // Released once the list is whole again: its destructor may call in.
    const std::shared_ptr<const TScriptEvent> removed = std::move(*found);
    list.erase(found);
}

std::vector<std::shared_ptr<const TScriptEvent>> ScriptHandlers::TakeAll()
{
    auto lists = std::exchange(lists_, {});
    std::vector<std::shared_ptr<const TScriptEvent>> all;
    for (auto& list : lists)
        for (auto& entry : list)
            all.push_back(std::move(entry));
    return all;
}

void EndScriptIfNestedFatal()
{
    VelkoScript* bridge = ScriptHost();
    if (bridge && bridge->TakeNestedFatal())
        zend_bailout();
}
