/*
 * Hands out the installed bridge or, failing that, a shared base object, so callers of Instance
 * need no null check.
 */
#include "session/seams/Lumiko.h"

#include "session/ConnectionContext.h"
#include "session/SendQueue.h"

#include <string>

namespace {

Lumiko* installed = nullptr;

}  // namespace

Lumiko& Lumiko::Instance()
{
    static Lumiko absent;
    return installed ? *installed : absent;
}

void Lumiko::Install(Lumiko* bridge)
{
    installed = bridge;
}

void Lumiko::SendRequest(ConnectionContext& connection, std::string_view nick)
{
    // The \x01 bytes mark the text as CTCP.
    connection.Queue().QueueLine("PRIVMSG " + std::string(nick) + " :\x01LUMIKO R\x01");
}
