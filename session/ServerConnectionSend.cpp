/*
 * Turns outgoing lines into bytes ended by CR LF and hands them to the socket, either at once or
 * through Send. Both ways go through WireBytes, which can make several wire lines of one or refuse
 * it, and both do nothing while the link is down.
 */
#include "session/ServerConnection.h"

#include "lists/NotifyHandler.h"
#include "platform/Address.h"
#include "platform/Text.h"
#include "platform/socket/TcpSocket.h"
#include "session/OutgoingLines.h"
#include "session/SendQueue.h"
#include "session/SessionSink.h"

#include <arpa/inet.h>

std::string ServerConnection::WireBytes(std::string_view line)
{
    const std::string cut = CutAtLineEnd(line);
    const std::vector<std::string> lines = OutgoingLines(cut, RelayedMaskLength(session_));
    // No lines means the text was refused: the user sees why, and the empty result tells the
    // callers to write nothing.
    if (lines.empty())
        sink_.AddMessage(std::nullopt, RefusedLineText(cut), EvError, true);
    std::string bytes;
    for (const std::string& each : lines)
        bytes += each + "\r\n";
    return bytes;
}

bool ServerConnection::SendLineNow(std::string_view line)
{
    if (!linkUp_)
        return false;
    const std::string bytes = WireBytes(line);
    if (bytes.empty())
        return false;
    // The command ends at the first blank or CR, so "QUIT :bye" and a bare "QUIT" are both
    // noticed.
    if (EqualsNoCase(std::string_view(bytes).substr(0, bytes.find_first_of(" \r")), "QUIT"))
        quitWritten_ = true;
    // One write at once; what the socket cannot take waits behind what waits already.
    socket_->SendNow(bytes.data(), static_cast<int>(bytes.size()));
    // False also when this write took the backlog over the limit and so ended the link.
    return !DropStalledLink();
}

// Shares WireBytes with SendLineNow, but neither notes a QUIT nor checks the backlog.
void ServerConnection::SendRegistration(std::string_view line)
{
    if (!linkUp_)
        return;
    const std::string bytes = WireBytes(line);
    if (!bytes.empty())
        socket_->Send(bytes.data(), static_cast<int>(bytes.size()));
}

bool ServerConnection::DropStalledLink()
{
    // A backlog of exactly kMaxUnsentBytes is still allowed.
    if (!linkUp_ || socket_->Unsent() <= kMaxUnsentBytes)
        return false;
    EndLink("Disconnected by Velko: the server reads nothing, more than 1 MiB waits unsent", true);
    return true;
}

void ServerConnection::ClearSendQueue()
{
    queue_->Clear();
    // The ISON lines they were waiting for went with the queue.
    notify_->DropBatches();
}

std::string ServerConnection::LocalAddressText() const
{
    std::uint32_t address = 0;
    ParseAddress(socket_ ? socket_->LocalAddress() : "ERROR", address);
    return std::to_string(ntohl(address));
}
