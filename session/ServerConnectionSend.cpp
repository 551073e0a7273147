#include "session/ServerConnection.h"

#include "platform/Address.h"
#include "platform/Text.h"
#include "session/ScriptEvents.h"
#include "session/socket/SendFormatted.h"
#include "session/socket/TcpSocket.h"
#include "settings/Prefs.h"

#include <arpa/inet.h>

#include <algorithm>

bool ServerConnection::QueueLine(std::string_view line)
{
    if (SendQueue.size() >= kMaxQueuedLines) {
        if (!queueFullReported_) {
            queueFullReported_ = true;
            AddMessage(std::nullopt, "The send queue is full: lines are dropped until it has room again", EvError,
                       true);
        }
        return false;
    }
    SendQueue.push_back(CutAtLineEnd(line));
    ++queuedTotal_;
    if (!ThrottleTimer.isActive())
        ThrottleTimer.start();
    return true;
}

std::size_t ServerConnection::QueuedCtcpReplies()
{
    const std::uint64_t front = queuedTotal_ - std::min<std::uint64_t>(queuedTotal_, SendQueue.size());
    while (!ctcpReplies_.empty() && ctcpReplies_.front() < front)
        ctcpReplies_.pop_front();
    return ctcpReplies_.size();
}

bool ServerConnection::QueueCtcpReply(std::string_view line)
{
    if (QueuedCtcpReplies() >= kMaxQueuedCtcpReplies || !QueueLine(line))
        return false;
    ctcpReplies_.push_back(queuedTotal_ - 1);
    return true;
}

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
    SendQueue.clear();
    ctcpReplies_.clear();
    ThrottleTimer.stop();
    queueFullReported_ = false;
    // The ISON lines they were waiting for went with the queue.
    Notify.DropBatches();
}

void ServerConnection::ThrottleTimerTimer()
{
    // Lines wait for the link: a socket that is not connected would lose them.
    if (!SendQueue.empty() && linkUp_) {
        // Out of the queue first: a stalled link ends inside the write.
        const std::string line = std::move(SendQueue.front());
        SendQueue.pop_front();
        SendLineNow(line);
    }
    if (SendQueue.size() < kMaxQueuedLines)
        queueFullReported_ = false;
    if (SendQueue.empty())
        ThrottleTimer.stop();
}

void ServerConnection::TimerTimer()
{
    if (!Preferences.GetUseLagMeter() || !Session.Flags.IsSet(SESSION_REGISTERED) || !linkUp_)
        return;
    if (LagFlags.IsSet(LAG_PING_OUTSTANDING)) {
        Session.Lag += Timer.interval() / 1000;
        return;
    }
    LagPingTime = Now();
    SendFormatted(*Socket, "PING LAG%u\r\n", static_cast<unsigned>(LagPingTime));
    LagFlags.Set(LAG_PING_OUTSTANDING);
    DropStalledLink();
}

void ServerConnection::HandlePong(const IrcLine& line)
{
    if (LagFlags.IsSet(LAG_PING_OUTSTANDING)) {
        Session.Lag = static_cast<int>(Now() - LagPingTime);
        LagFlags.Clear(LAG_PING_OUTSTANDING);
        return;
    }
    if (FireScriptEvent(SE_PONG, this, line.GetParam(0)) != 0)
        PrintToCurrent({}, "Received PING reply from the server", EvInfo);
}

std::string ServerConnection::LocalAddressText() const
{
    std::uint32_t address = 0;
    ParseAddress(Socket ? Socket->LocalAddress() : "ERROR", address);
    return std::to_string(ntohl(address));
}
