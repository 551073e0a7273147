// A connection's throttled send queue and its lag check. Queued lines leave
// one per throttle tick while the link is up. The queue is bounded, CTCP
// replies more tightly, and a full queue says so once until it has room
// again. Each lag tick of a registered connection sends "PING LAG<time>"
// unless one is outstanding, in which case the lag grows by the tick; the
// next PONG ends the measurement.
#pragma once

#include "platform/FlagSet.h"

#include <QTimer>

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <string_view>

class ConnectionContext;

// LagFlags bits.
inline constexpr std::uint32_t LAG_PING_OUTSTANDING = 0x1;

class SendQueue {
public:
    static constexpr std::size_t kMaxQueuedLines = 2000;
    // CTCP replies waiting at most: a flood of requests must not hold up
    // what the user sends.
    static constexpr std::size_t kMaxQueuedCtcpReplies = 5;

    // Each PRIVMSG piece holds at least this many bytes of text.
    static constexpr std::size_t kMinPrivmsgPiece = 64;

    // The lag timer runs from the start; the session gives the registered
    // flag and takes the lag.
    SendQueue(ConnectionContext& connection, int throttleMs, int lagMs);

    // Cut at the first CR, LF or NUL. False when the queue is full and
    // refused the line: a caller that expects an answer to it forgets that.
    bool QueueLine(std::string_view line);
    // Refused as well while kMaxQueuedCtcpReplies wait.
    bool QueueCtcpReply(std::string_view line);
    // PRIVMSG lines to the target, the text cut into pieces that keep each
    // relayed line within 512 bytes and never split a UTF-8 sequence.
    void SendPrivmsg(std::string_view target, std::string_view text);
    void Clear();
    // The throttle timer's tick: the front line goes out.
    void ThrottleTick();
    // The lag timer's tick.
    void LagTick();
    // A PONG came: true when it answered the lag ping.
    bool TakePong();

    const std::deque<std::string>& Lines() const { return lines_; }
    // Removes the front line; the queue must not be empty.
    std::string TakeFront();

    FlagSet& LagFlags() { return lagFlags_; }
    const FlagSet& LagFlags() const { return lagFlags_; }
    std::time_t LagPingTime() const { return lagPingTime_; }
    QTimer& ThrottleTimer() { return throttleTimer_; }
    const QTimer& ThrottleTimer() const { return throttleTimer_; }
    QTimer& LagTimer() { return lagTimer_; }
    const QTimer& LagTimer() const { return lagTimer_; }

private:
    // The CTCP replies still in the queue.
    std::size_t QueuedCtcpReplies();

    ConnectionContext& connection_;
    std::deque<std::string> lines_;
    bool fullReported_ = false;
    // Lines ever queued, and the numbers of those that are CTCP replies,
    // oldest first: the front line is number queuedTotal_ - size.
    std::uint64_t queuedTotal_ = 0;
    std::deque<std::uint64_t> ctcpReplies_;
    FlagSet lagFlags_;
    std::time_t lagPingTime_ = 0;
    QTimer throttleTimer_;
    QTimer lagTimer_;
};
