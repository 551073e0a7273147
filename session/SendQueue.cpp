#include "session/SendQueue.h"

#include "platform/Text.h"
#include "session/IRCSession.h"
#include "session/SessionSink.h"
#include "settings/Prefs.h"

#include <algorithm>

SendQueue::SendQueue(SendQueueLink& link, SessionSink& sink, TIRCSession& session, int throttleMs, int lagMs)
    : link_(link), sink_(sink), session_(session)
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
            sink_.AddMessage(std::nullopt, "The send queue is full: lines are dropped until it has room again",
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
    if (!lines_.empty() && link_.IsLinkUp()) {
        // Out of the queue first: a stalled link ends inside the write.
        const std::string line = TakeFront();
        link_.SendLineNow(line);
    }
    if (lines_.size() < kMaxQueuedLines)
        fullReported_ = false;
    if (lines_.empty())
        throttleTimer_.stop();
}

void SendQueue::LagTick()
{
    if (!Preferences.GetUseLagMeter() || !session_.Flags.IsSet(SESSION_REGISTERED) || !link_.IsLinkUp())
        return;
    if (lagFlags_.IsSet(LAG_PING_OUTSTANDING)) {
        session_.Lag += lagTimer_.interval() / 1000;
        return;
    }
    lagPingTime_ = link_.Now();
    link_.SendLagPing(lagPingTime_);
    lagFlags_.Set(LAG_PING_OUTSTANDING);
    link_.DropStalledLink();
}

bool SendQueue::TakePong()
{
    if (!lagFlags_.IsSet(LAG_PING_OUTSTANDING))
        return false;
    session_.Lag = static_cast<int>(link_.Now() - lagPingTime_);
    lagFlags_.Clear(LAG_PING_OUTSTANDING);
    return true;
}
