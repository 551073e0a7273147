/*
 * Forwards raised events to the single installed host and returns its answer, or 1 without a host
 * so that callers carry on. The name table is independent of the host.
 */
#include "session/seams/ScriptEvents.h"

#include <array>

namespace {

ScriptEventHost* installedHost = nullptr;

// The position is the event id, so the order must follow ScriptEventId: entry 20 is "SE_INPUT".
// The empty entries at 3, 45 and 46 keep the later ids aligned and the table at full length.
constexpr std::array<std::string_view, kScriptEventCount> kConstants = {
    "SE_ACTION",     "SE_ACTIVE",   "SE_APPACTIVE", "",           "SE_BAN",       "SE_CHAT",
    "SE_CLOSE",      "SE_CONNECT",  "SE_CONNECTFAIL", "SE_CTCP",  "SE_CTCPREPLY", "SE_DCC",
    "SE_DEOP",       "SE_DEVOICE",  "SE_DISCONNECT", "SE_ERROR",  "SE_EXIT",      "SE_FILERCVD",
    "SE_FILESENT",   "SE_GETFAIL",  "SE_INPUT",     "SE_INVITE",  "SE_JOIN",      "SE_KICK",
    "SE_LOGON",      "SE_MODE",     "SE_NICK",      "SE_NOTICE",  "SE_NOTIFY",    "SE_OP",
    "SE_OPEN",       "SE_PART",     "SE_PING",      "SE_PONG",    "SE_QUIT",      "SE_RAW",
    "SE_SENDFAIL",   "SE_SIGNAL",   "SE_SNOTICE",   "SE_TEXT",    "SE_TOPIC",     "SE_UNBAN",
    "SE_USERMODE",   "SE_VOICE",    "SE_WALLOPS",   "",           "",
};

}  // namespace

std::string_view ScriptEventConstant(int id)
{
    if (id < 0 || id >= kScriptEventCount)
        return {};
    return kConstants[static_cast<std::size_t>(id)];
}

void InstallScriptEventHost(ScriptEventHost* host)
{
    installedHost = host;
}

int FireScriptEvent(ScriptEventId id, const ScriptEventArgs& args)
{
    return installedHost ? installedHost->Fire(id, args) : 1;
}

bool ScriptEventHandled(ScriptEventId id)
{
    return installedHost && installedHost->Handles(id);
}
