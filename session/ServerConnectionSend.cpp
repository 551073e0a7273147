#include "session/ServerConnection.h"

#include "platform/Address.h"
#include "platform/Text.h"
#include "session/ScriptEvents.h"
#include "platform/socket/SendFormatted.h"
#include "platform/socket/TcpSocket.h"

#include <arpa/inet.h>

bool ServerConnection::SendLineNow(std::string_view line)
{
    if (!linkUp_)
        return false;
    const std::string bytes = CutAtLineEnd(line) + "\r\n";
    const bool taken = Socket->Send(bytes.data(), static_cast<int>(bytes.size()));
    return !DropStalledLink() && taken;
}

bool ServerConnection::DropStalledLink()
{
    if (!linkUp_ || Socket->Unsent() <= kMaxUnsentBytes)
        return false;
    AddMessage(std::nullopt, "The server reads nothing: more than 1 MiB waits unsent", EvError, true);
    OnDisconnected(false);
    return true;
}

void ServerConnection::ClearSendQueue()
{
    queue_.Clear();
    // The ISON lines they were waiting for went with the queue.
    notify_.DropBatches();
}

void ServerConnection::SendLagPing(std::time_t stamp)
{
    SendFormatted(*Socket, "PING LAG%u\r\n", static_cast<unsigned>(stamp));
}

void ServerConnection::HandlePong(const IrcLine& line)
{
    if (!queue_.TakePong() && FireScriptEvent(SE_PONG, this, line.GetParam(0)) != 0)
        PrintToCurrent({}, "Received PING reply from the server", EvInfo);
}

std::string ServerConnection::LocalAddressText() const
{
    std::uint32_t address = 0;
    ParseAddress(Socket ? Socket->LocalAddress() : "ERROR", address);
    return std::to_string(ntohl(address));
}
