/*
 * Gives callers one shared bridge, falling back to a static default object while none is
 * installed; the installed pointer is not owned here.
 */
#include "session/Lumiko.h"

#include "session/ServerConnection.h"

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

void Lumiko::SendRequest(ServerConnection& connection, std::string_view nick)
{
    connection.QueueLine("PRIVMSG " + std::string(nick) + " :\x01LUMIKO R\x01");
}
