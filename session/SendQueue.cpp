#include "session/SendQueue.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SessionSink.h"
#include "settings/Prefs.h"

#include <algorithm>

SendQueue::SendQueue(ConnectionContext& connection, int throttleMs, int lagMs) : connection_(connection)
{
    throttleTimer_.setInterval(throttleMs);
    QObject::connect(&throttleTimer_, &QTimer::timeout, [this] { ThrottleTick(); });
    lagTimer_.setInterval(lagMs);
    QObject::connect(&lagTimer_, &QTimer::timeout, [this] { LagTick(); });
    lagTimer_.start();
}

bool SendQueue::QueueLine(std::string_view line)
{
    if (lines_.size() >= kMaxQueuedLines) {
        if (!fullReported_) {
            fullReported_ = true;
            connection_.Sink().AddMessage(std::nullopt, "The send queue is full: lines are dropped until it has room again",
                             EvError, true);
        }
        return false;
    }
    lines_.push_back(CutAtLineEnd(line));
    ++queuedTotal_;
    if (!throttleTimer_.isActive())
        throttleTimer_.start();
    return true;
}

std::size_t SendQueue::QueuedCtcpReplies()
{
    const std::uint64_t front = queuedTotal_ - std::min<std::uint64_t>(queuedTotal_, lines_.size());
    while (!ctcpReplies_.empty() && ctcpReplies_.front() < front)
        ctcpReplies_.pop_front();
    return ctcpReplies_.size();
}

bool SendQueue::QueueCtcpReply(std::string_view line)
{
    if (QueuedCtcpReplies() >= kMaxQueuedCtcpReplies || !QueueLine(line))
        return false;
    ctcpReplies_.push_back(queuedTotal_ - 1);
    return true;
}

void SendQueue::Clear()
{
    lines_.clear();
    ctcpReplies_.clear();
    throttleTimer_.stop();
    fullReported_ = false;
}

std::string SendQueue::TakeFront()
{
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

void SendQueue::ThrottleTick()
{
    // Lines wait for the link: a socket that is not connected would lose them.
    if (!lines_.empty() && connection_.IsLinkUp()) {
        // Out of the queue first: a stalled link ends inside the write.
        const std::string line = TakeFront();
        connection_.SendLineNow(line);
    }
    if (lines_.size() < kMaxQueuedLines)
        fullReported_ = false;
    if (lines_.empty())
        throttleTimer_.stop();
}

void SendQueue::LagTick()
{
    TIRCSession& session = connection_.Session();
    if (!Preferences.GetUseLagMeter() || !session.Flags.IsSet(SESSION_REGISTERED) || !connection_.IsLinkUp())
        return;
    if (lagFlags_.IsSet(LAG_PING_OUTSTANDING)) {
        session.Lag += lagTimer_.interval() / 1000;
        return;
    }
    lagPingTime_ = connection_.Now();
    lagFlags_.Set(LAG_PING_OUTSTANDING);
    connection_.SendLineNow("PING LAG" + std::to_string(static_cast<unsigned>(lagPingTime_)));
}

bool SendQueue::TakePong()
{
    if (!lagFlags_.IsSet(LAG_PING_OUTSTANDING))
        return false;
    connection_.Session().Lag = static_cast<int>(connection_.Now() - lagPingTime_);
    lagFlags_.Clear(LAG_PING_OUTSTANDING);
    return true;
}

void SendQueue::SendPrivmsg(std::string_view target, std::string_view text)
{
    // Keeps the relayed line (":" + own mask + " PRIVMSG " + target + " :"
    // + piece + CR LF) within 512 bytes; a floor so that pieces always advance.
    const long room =
        498 - static_cast<long>(target.size()) - static_cast<long>(connection_.Session().OwnMask.size());
    const std::size_t pieceLength = static_cast<std::size_t>(std::max<long>(room, kMinPrivmsgPiece));
    const std::string head = "PRIVMSG " + std::string(target) + " :";
    do {
        std::size_t cut = Utf8SafeCutLength(text, pieceLength);
        if (cut == 0)
            cut = std::min(pieceLength, text.size());
        QueueLine(head + std::string(text.substr(0, cut)));
        text.remove_prefix(cut);
    } while (!text.empty());
}
