// A connection's send queue and its lag check.
//
// Two lanes under one throttle: the user's lines (typed, menus, dialogs,
// scripts) leave ahead of those Velko sends by itself (the queries after a
// join, ISON polls, CTCP replies, DCC ACCEPTs). The throttle is a bucket of
// kBurstLines lines that gains one line a tick: a quiet link sends a short
// burst at once, a busy one a line a tick. Velko's own lines leave the last
// line of the bucket to the user, so that what is typed while they drain
// leaves at once. Queued lines leave only after the link's welcome, but for
// the NICK and QUIT of a link still registering. When the link ends its
// lines are dropped; the user's are counted in the windows they were said
// in. Each lane is bounded, CTCP replies more tightly, and a full lane says
// so once until it has room again.
//
// Each lag tick of a welcomed, registered connection sends "PING LAG<time>"
// unless one is outstanding, in which case the lag grows by the tick; the
// next PONG ends the measurement.
#pragma once

#include "platform/FlagSet.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <deque>
#include <vector>
#include <string>
#include <string_view>

class ConnectionContext;
class ConversationTarget;

// LagFlags bits.
inline constexpr std::uint32_t LAG_PING_OUTSTANDING = 0x1;

enum class SendLane { User, Automatic };

class SendQueue {
public:
    // Lines waiting in each lane at most.
    static constexpr std::size_t kMaxQueuedLines = 2000;
    // CTCP replies waiting at most: a flood of requests must not hold up
    // what Velko answers by itself.
    static constexpr std::size_t kMaxQueuedCtcpReplies = 5;
    // Lines a quiet link sends at once; then one a tick.
    static constexpr int kBurstLines = 5;
    // Of those, kept for the user's lines.
    static constexpr int kUserReserve = 1;

    // Each PRIVMSG piece holds at least this many bytes of text.
    static constexpr std::size_t kMinPrivmsgPiece = 64;

    // While one lives, the user's lines are taken as said in that window
    // (null: the server window), which hears of them if they are not sent.
    class SaidIn {
    public:
        SaidIn(SendQueue& queue, ConversationTarget* window);
        ~SaidIn();
        SaidIn(const SaidIn&) = delete;
        SaidIn& operator=(const SaidIn&) = delete;

    private:
        SendQueue& queue_;
        QPointer<ConversationTarget> previous_;
    };

    // While one lives nothing leaves; then what may leave does.
    class Hold {
    public:
        explicit Hold(SendQueue& queue) : queue_(queue) { ++queue_.holds_; }
        ~Hold()
        {
            --queue_.holds_;
            queue_.Pump();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SendQueue& queue_;
    };

    // The lag timer runs from the start; the session gives the registered
    // flag and takes the lag.
    SendQueue(ConnectionContext& connection, int throttleMs, int lagMs);

    // Each line is cut at its first CR, LF or NUL, and leaves at once when
    // the throttle allows. False when the lane is full and refused it: a
    // caller that expects an answer to it forgets that.
    // The user's lane.
    bool QueueLine(std::string_view line);
    // Velko's own lane.
    bool QueueAutomatic(std::string_view line);
    // Velko's own lane, refused as well while kMaxQueuedCtcpReplies wait.
    bool QueueCtcpReply(std::string_view line);
    // A WHO line whose leaving the WHO queue hears of as the action `whoId`.
    bool QueueWho(SendLane lane, std::string_view line, std::uint64_t whoId);
    // PRIVMSG lines to the target in the user's lane, the text cut into
    // pieces that keep each relayed line within 512 bytes (for the longest
    // mask the server allows while the own mask is not known) and never
    // split a UTF-8 sequence.
    void SendPrivmsg(std::string_view target, std::string_view text);
    // Drops every waiting line, silently (/CLEARSENDQ).
    void Clear();

    // The link's welcome came: what waits may leave.
    void LinkWelcomed();
    bool Welcomed() const { return welcomed_; }
    // The link ended: its lines are dropped and the user's reported.
    void LinkEnded();

    // The throttle timer's tick: one line more may leave.
    void ThrottleTick();
    // The lag timer's tick.
    void LagTick();
    // A PONG came: true when it answered the lag ping.
    bool TakePong();

    // The waiting lines in the order they would leave.
    std::vector<std::string> Lines() const;
    // Removes the line that would leave next; there must be one.
    std::string TakeFront();
    std::size_t Waiting(SendLane lane) const { return (lane == SendLane::User ? user_ : automatic_).size(); }
    // Lines that may leave now without waiting for a tick.
    int Allowance() const { return allowance_; }

    FlagSet& LagFlags() { return lagFlags_; }
    const FlagSet& LagFlags() const { return lagFlags_; }
    std::time_t LagPingTime() const { return lagPingTime_; }
    QTimer& ThrottleTimer() { return throttleTimer_; }
    const QTimer& ThrottleTimer() const { return throttleTimer_; }
    QTimer& LagTimer() { return lagTimer_; }
    const QTimer& LagTimer() const { return lagTimer_; }

private:
    struct Entry {
        std::string line;
        // The user's lane: the window it was said in; null for the server window.
        QPointer<ConversationTarget> saidIn;
        bool ctcpReply = false;
        std::uint64_t whoId = 0;
    };

    bool Append(SendLane lane, std::string_view line, bool ctcpReply, std::uint64_t whoId);
    // The lane's next line allowed to leave now; null when none.
    std::deque<Entry>* NextLane();
    Entry Take(std::deque<Entry>& lane);
    // Sends what the allowance lets go, then sets the timer.
    void Pump();
    void UpdateTimer();
    // Tells each window how many of its lines in `dropped` were not sent.
    void ReportDropped(const std::deque<Entry>& dropped);

    ConnectionContext& connection_;
    std::deque<Entry> user_;
    std::deque<Entry> automatic_;
    QPointer<ConversationTarget> saidIn_;
    std::size_t waitingCtcpReplies_ = 0;
    bool fullReported_ = false;
    bool welcomed_ = false;
    bool pumping_ = false;
    int holds_ = 0;
    int allowance_ = kBurstLines;
    FlagSet lagFlags_;
    std::time_t lagPingTime_ = 0;
    QTimer throttleTimer_;
    QTimer lagTimer_;
};
