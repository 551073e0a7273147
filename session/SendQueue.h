// A connection's send queue and its lag check.
//
// Three lanes under one throttle. The user's lines (typed, menus, dialogs,
// scripts) leave first. Velko's own lines follow: those that answer or act
// (CTCP replies, a kick's rejoin, ISON polls, DCC ACCEPTs), then its
// information queries (the MODE and WHO after a join). The throttle is a
// bucket of kBurstLines lines that gains one line a tick: a quiet link sends
// a short burst at once, a busy one a line a tick. Velko's own lines leave
// the last line of the bucket to the user, so that what is typed while they
// drain leaves at once; yet one of them leaves at least every
// kOwnFloorTicks ticks, whatever the user sends.
//
// Before the link's welcome only registration lines leave (PASS, NICK,
// USER, CAP, AUTHENTICATE, PONG, QUIT), or every line of the user's when a
// script took the registration over. When the link ends its lines are
// dropped; the user's are counted in the windows they were said in. Each
// lane is bounded, CTCP replies more tightly; the user hears when the
// user's lane is full, once until it has room again, and each window the
// lines it refused meanwhile are counted in, once it has room again or the
// link ends. Velko's own information queries past their bound are skipped.
//
// Every line passes OutgoingLines: messages are cut into pieces that fit,
// other lines too long to send are cut or refused with an Error line.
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
#include <utility>

class ConnectionContext;
class ConversationTarget;

// LagFlags bits.
inline constexpr std::uint32_t LAG_PING_OUTSTANDING = 0x1;

// The user's lines; Velko's own that answer or act; Velko's own information queries.
enum class SendLane { User, Automatic, Query };

class SendQueue {
public:
    // Lines waiting in the user's lane and in Velko's own at most.
    static constexpr std::size_t kMaxQueuedLines = 2000;
    // Information queries waiting at most; past it they are skipped.
    static constexpr std::size_t kMaxQueuedQueries = 400;
    // CTCP replies waiting at most: a flood of requests must not hold up
    // what Velko answers by itself.
    static constexpr std::size_t kMaxQueuedCtcpReplies = 5;
    // Lines a quiet link sends at once; then one a tick.
    static constexpr int kBurstLines = 5;
    // Of those, kept for the user's lines.
    static constexpr int kUserReserve = 1;
    // Velko's own lines leave at least once in this many ticks.
    static constexpr int kOwnFloorTicks = 4;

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

    // Each line is cut at its first CR, LF or NUL, passes OutgoingLines and
    // leaves at once when the throttle allows. False when the lane is full
    // or the line was refused: a caller that expects an answer to it
    // forgets that, and one that shows the line as said does not show it.
    // The user's lane.
    bool QueueLine(std::string_view line);
    // The user's lane, leaving in its turn without waiting for the throttle
    // (the auto-join, which goes as registration does).
    bool QueueUnthrottled(std::string_view line);
    // Velko's own lane.
    bool QueueAutomatic(std::string_view line);
    // Velko's own lane, refused as well while kMaxQueuedCtcpReplies wait.
    bool QueueCtcpReply(std::string_view line);
    // An information query; skipped while kMaxQueuedQueries wait.
    bool QueueQuery(std::string_view line);
    // An information query ahead of the others: one waiting the same moves
    // to the front; when the lane is full the last one makes room.
    void QueueQueryFirst(std::string_view line);
    // Moves a waiting information query of that line to the front; false
    // when none waits.
    bool MoveQueryToFront(std::string_view line);
    // A WHO line whose leaving the WHO queue hears of as the action `whoId`.
    bool QueueWho(SendLane lane, std::string_view line, std::uint64_t whoId);
    // PRIVMSG lines to the target in the user's lane; false as QueueLine.
    bool SendPrivmsg(std::string_view target, std::string_view text);
    // The user's QUIT: written at once. What the user's lane held is dropped
    // and reported as at a link's end, Velko's own lines silently.
    void SendQuit(std::string_view line);
    // Drops every waiting line, silently (/CLEARSENDQ).
    void Clear();

    // Whether the script or the user registers (SE_LOGON answered with 0):
    // then until the welcome every line of the user's lane leaves.
    void LetUserRegister(bool lets) { userRegisters_ = lets; }
    bool UserRegistering() const { return userRegisters_ && !welcomed_; }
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

    // The waiting lines in the lanes' order.
    std::vector<std::string> Lines() const;
    // Removes the line that would leave next; there must be one.
    std::string TakeFront();
    std::size_t Waiting(SendLane lane) const { return LaneOf(lane).entries.size(); }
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
        bool unthrottled = false;
        std::uint64_t whoId = 0;
    };
    struct Lane {
        std::deque<Entry> entries;
        std::size_t bound;
    };
    struct Options {
        bool ctcpReply = false;
        bool unthrottled = false;
        std::uint64_t whoId = 0;
    };

    Lane& LaneOf(SendLane lane)
    {
        return lane == SendLane::User ? user_ : lane == SendLane::Automatic ? automatic_ : queries_;
    }
    const Lane& LaneOf(SendLane lane) const
    {
        return lane == SendLane::User ? user_ : lane == SendLane::Automatic ? automatic_ : queries_;
    }
    // The lines that carry `line`, or none after telling why it was refused.
    std::vector<std::string> Pieces(SendLane lane, std::string_view line);
    bool Append(SendLane lane, std::string_view line, Options options);
    // The lane whose front line may leave now; null when none.
    Lane* NextLane();
    Lane* RegistrationLane();
    Entry Take(Lane& lane);
    // Drops a lane's lines, forgetting the WHO actions of its WHO lines.
    std::deque<Entry> Drop(Lane& lane);
    // Sends what the allowance lets go, then sets the timer.
    void Pump();
    void UpdateTimer();
    // An Error line in the window (null: the server window).
    void Tell(ConversationTarget* window, const std::string& text);
    // Tells each window how many of its lines in `dropped` were not sent.
    void ReportDropped(const std::deque<Entry>& dropped);
    // Tells each window how many of its lines the full lane refused.
    void ReportRefused();

    ConnectionContext& connection_;
    Lane user_{{}, kMaxQueuedLines};
    Lane automatic_{{}, kMaxQueuedLines};
    Lane queries_{{}, kMaxQueuedQueries};
    QPointer<ConversationTarget> saidIn_;
    // The user's lines the full lane refused, per window said in, in the
    // order of their first refusal.
    std::vector<std::pair<QPointer<ConversationTarget>, std::size_t>> refused_;
    std::size_t waitingCtcpReplies_ = 0;
    bool userFullReported_ = false;
    bool welcomed_ = false;
    bool userRegisters_ = false;
    bool pumping_ = false;
    int holds_ = 0;
    int allowance_ = kBurstLines;
    // Ticks Velko's own lines have waited since one of them left, up to kOwnFloorTicks.
    int ownTicks_ = 0;
    FlagSet lagFlags_;
    std::time_t lagPingTime_ = 0;
    QTimer throttleTimer_;
    QTimer lagTimer_;
};
