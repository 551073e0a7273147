// The handlers scripts registered, one list per event in registration
// order. Each entry holds its own reference to the handler value and is
// known to scripts by a handle that is never given out twice.
#pragma once

#include "session/seams/ScriptEvents.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "scripting/host/ZendApi.h"

class VelkoScript;

class TScriptEvent {
public:
    TScriptEvent(zval* handler, int id, zend_long handle);
    ~TScriptEvent();
    TScriptEvent(const TScriptEvent&) = delete;
    TScriptEvent& operator=(const TScriptEvent&) = delete;

    zend_long Handle() const { return handle_; }

    // Runs the handler with the event's arguments: its result as an int;
    // 1 when it cannot be called, fails, throws or returns nothing defined.
    int Call(VelkoScript& bridge, const ScriptEventArgs& args) const;

private:
    zval handler_;
    std::int8_t id_;
    zend_long handle_;
};

class ScriptHandlers {
public:
    ScriptHandlers() = default;
    ScriptHandlers(const ScriptHandlers&) = delete;
    ScriptHandlers& operator=(const ScriptHandlers&) = delete;

    // The new entry's handle.
    zend_long Add(zval* handler, int id);
    // Only when the handle is in that event's list.
    void Remove(zend_long handle, int id);
    // Every entry, in event and registration order; the lists are empty.
    std::vector<std::shared_ptr<const TScriptEvent>> TakeAll();

    std::size_t Count(int id) const { return lists_[static_cast<std::size_t>(id)].size(); }
    // Kept alive by the caller while its handler runs, even if removed.
    std::shared_ptr<const TScriptEvent> At(int id, std::size_t i) const
    {
        return lists_[static_cast<std::size_t>(id)][i];
    }

private:
    std::array<std::vector<std::shared_ptr<const TScriptEvent>>, kScriptEventCount> lists_;
    zend_long lastHandle_ = 0;
};

// The argument values of an event, each new with one reference: as many as
// its id takes (none above 46). Returns the count.
std::uint32_t BuildEventArguments(int id, const ScriptEventArgs& args, std::array<zval, 4>& values);

// In a module function that entered the program (a command, a say, a
// dialog): once control is back in its own frame, ends the running script
// when a handler called inside died of a fatal error. Call it with no
// object with a destructor alive in the function.
void EndScriptIfNestedFatal();
