// The script events that the program raises, and the one place that raises
// them. Until the script bridge installs its host every event answers 1:
// go on with the program's own handling.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

class HostMask;
class ConnectionContext;
class ChannelTarget;
class QueryTarget;
class TDCCTransfer;

enum ScriptEventId : int {
    SE_ACTION = 0,
    SE_ACTIVE = 1,
    SE_APPACTIVE = 2,
    // No script constant: scripts reach these by number.
    ScriptEventAppDeactivated = 3,
    SE_BAN = 4,
    SE_CHAT = 5,
    SE_CLOSE = 6,
    SE_CONNECT = 7,
    SE_CONNECTFAIL = 8,
    SE_CTCP = 9,
    SE_CTCPREPLY = 10,
    SE_DCC = 11,
    SE_DEOP = 12,
    SE_DEVOICE = 13,
    SE_DISCONNECT = 14,
    SE_ERROR = 15,
    SE_EXIT = 16,
    SE_FILERCVD = 17,
    SE_FILESENT = 18,
    SE_GETFAIL = 19,
    SE_INPUT = 20,
    SE_INVITE = 21,
    SE_JOIN = 22,
    SE_KICK = 23,
    SE_LOGON = 24,
    SE_MODE = 25,
    SE_NICK = 26,
    SE_NOTICE = 27,
    SE_NOTIFY = 28,
    SE_OP = 29,
    SE_OPEN = 30,
    SE_PART = 31,
    SE_PING = 32,
    SE_PONG = 33,
    SE_QUIT = 34,
    SE_RAW = 35,
    SE_SENDFAIL = 36,
    SE_SIGNAL = 37,
    SE_SNOTICE = 38,
    SE_TEXT = 39,
    SE_TOPIC = 40,
    SE_UNBAN = 41,
    SE_USERMODE = 42,
    SE_VOICE = 43,
    SE_WALLOPS = 44,
    ScriptEventHalfOp = 45,
    ScriptEventDeHalfOp = 46,
};

inline constexpr int kScriptEventCount = 47;

// The script constant of an event ("SE_TEXT"); empty for 3, 45 and 46 and
// for ids outside the table.
std::string_view ScriptEventConstant(int id);

// The core object of the window an event concerns; none for the events
// without a window.
using ScriptWindow = std::variant<std::monostate, ConnectionContext*, ChannelTarget*, QueryTarget*>;

// What one event carries, in the order of its argument list: the window,
// the sender's mask, the texts, or a transfer.
struct ScriptEventArgs {
    ScriptWindow window;
    const HostMask* mask = nullptr;
    std::vector<std::string_view> texts;
    TDCCTransfer* transfer = nullptr;
};

// Runs the handlers that scripts registered for an event.
class ScriptEventHost {
public:
    virtual ~ScriptEventHost() = default;
    // The result of the last handler called; 1 when none was.
    virtual int Fire(ScriptEventId id, const ScriptEventArgs& args) = 0;
    // Whether raising the event may run script code; a host that cannot
    // tell says yes.
    virtual bool Handles(ScriptEventId) const { return true; }
};

// Null goes back to answering 1. The host outlives its installation.
void InstallScriptEventHost(ScriptEventHost* host);

int FireScriptEvent(ScriptEventId id, const ScriptEventArgs& args);
// False when raising the event would only answer 1: no host, or no handler.
bool ScriptEventHandled(ScriptEventId id);

template <typename... Texts>
    requires(std::convertible_to<const Texts&, std::string_view> && ...)
int FireScriptEvent(ScriptEventId id, ScriptWindow window, const Texts&... texts)
{
    return FireScriptEvent(id, ScriptEventArgs{window, nullptr, {std::string_view(texts)...}, nullptr});
}

template <typename... Texts>
    requires(std::convertible_to<const Texts&, std::string_view> && ...)
int FireScriptEvent(ScriptEventId id, ScriptWindow window, const HostMask& mask, const Texts&... texts)
{
    return FireScriptEvent(id, ScriptEventArgs{window, &mask, {std::string_view(texts)...}, nullptr});
}

inline int FireScriptEvent(ScriptEventId id, TDCCTransfer& transfer)
{
    return FireScriptEvent(id, ScriptEventArgs{{}, nullptr, {}, &transfer});
}

inline int FireScriptEvent(ScriptEventId id)
{
    return FireScriptEvent(id, ScriptEventArgs{});
}
