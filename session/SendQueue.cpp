/*
 * Holds a connection's outgoing lines until the link, its registration and a token-bucket throttle
 * let them go. A line is split into pieces that join one of three lanes, and a pump writes front
 * lines while the lane choice names one. Each throttle tick adds one to the allowance and pumps
 * again, so waiting lines need no further call. A write can run handlers that queue more, so an
 * entry leaves its lane before it is written. The user's lines refused by a full lane or lost with
 * the link are counted per window and reported.
 */
#include "session/SendQueue.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/OutgoingLines.h"
#include "session/SessionSink.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/QueryTarget.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// What a link still registering may send, whoever sends it.
bool IsRegistrationLine(std::string_view line)
{
    static constexpr std::array<std::string_view, 7> kWords = {"PASS", "NICK", "USER", "CAP", "AUTHENTICATE", "PONG",
                                                               "QUIT"};
    // Without a space find gives npos and substr keeps the whole line, so a bare "QUIT" matches
    // too.
    const std::string_view word = line.substr(0, line.find(' '));
    return std::any_of(kWords.begin(), kWords.end(), [&](std::string_view each) { return EqualsNoCase(word, each); });
}

std::string NotSentText(std::size_t count, std::string_view why)
{
    return (count == 1 ? std::string("1 line was") : std::to_string(count) + " lines were") + " not sent: "
           + std::string(why);
}

using WindowCounts = std::vector<std::pair<QPointer<ConversationTarget>, std::size_t>>;

// Adds to the window's count, keeping the windows in the order of their first line.
void Count(WindowCounts& counts, ConversationTarget* window, std::size_t lines)
{
    // A QPointer turns null when its window is destroyed, so lines of a gone window and of the
    // server window meet in one null entry.
    const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& each) { return each.first == window; });
    if (it == counts.end())
        counts.emplace_back(window, lines);
    else
        it->second += lines;
}

}  // namespace

// The previous window is kept so that nested scopes restore it in reverse order. If it is
// destroyed meanwhile, its QPointer restores null, the server window.
SendQueue::SaidIn::SaidIn(SendQueue& queue, ConversationTarget* window) : queue_(queue), previous_(queue.saidIn_)
{
    queue_.saidIn_ = window;
}

SendQueue::SaidIn::~SaidIn()
{
    queue_.saidIn_ = previous_;
}

// Only the lag timer starts here; UpdateTimer starts the throttle timer once something waits or
// the allowance is below its full burst. The lambdas may hold `this` because the timers are
// members and end with the queue.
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
    return Append(SendLane::User, line, {});
}

bool SendQueue::QueueUnthrottled(std::string_view line)
{
    return Append(SendLane::User, line, {.unthrottled = true});
}

bool SendQueue::QueueAutomatic(std::string_view line)
{
    return Append(SendLane::Automatic, line, {});
}

bool SendQueue::QueueCtcpReply(std::string_view line)
{
    // Checked before the reply is split, so one long reply may pass the bound: with 4 waiting, a
    // reply of 3 pieces is still taken and leaves 7.
    if (waitingCtcpReplies_ >= kMaxQueuedCtcpReplies)
        return false;
    return Append(SendLane::Automatic, line, {.ctcpReply = true});
}

bool SendQueue::QueueQuery(std::string_view line)
{
    return Append(SendLane::Query, line, {});
}

bool SendQueue::MoveQueryToFront(std::string_view line)
{
    std::deque<Entry>& entries = queries_.entries;
    // Waiting entries hold lines already cut, so the argument is cut the same way before
    // comparing. Entries tied to a WHO action never match and keep their place.
    const std::string cut = CutAtLineEnd(line);
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& entry) { return entry.line == cut && entry.whoId == 0; });
    if (same == entries.end())
        return false;
    // Only the match jumps ahead and the others keep their order: A B C D with C wanted becomes C
    // A B D.
    std::rotate(entries.begin(), same, std::next(same));
    Pump();
    return true;
}

void SendQueue::QueueQueryFirst(std::string_view line)
{
    if (MoveQueryToFront(line))
        return;
    std::deque<Entry>& entries = queries_.entries;
    const std::vector<std::string> pieces = Pieces(SendLane::Query, line);
    // Room is made from the back, where the queries that would leave last stand: with 400 waiting
    // and one new piece, one goes. The WHO queue is told of a dropped WHO, which will now never be
    // sent.
    while (!entries.empty() && entries.size() + pieces.size() > queries_.bound) {
        if (entries.back().whoId)
            connection_.Who().Forget(entries.back().whoId);
        entries.pop_back();
    }
    // Pushed in reverse, so that the first piece ends up at the very front.
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        entries.push_front({.line = *piece, .saidIn = nullptr});
    Pump();
}

bool SendQueue::QueueWho(SendLane lane, std::string_view line, std::uint64_t whoId)
{
    return Append(lane, line, {.whoId = whoId});
}

bool SendQueue::SendPrivmsg(std::string_view target, std::string_view text)
{
    return QueueLine("PRIVMSG " + std::string(target) + " :" + std::string(text));
}

// An empty result means the refusal has already been told, in the current window for a user's line
// and in the server window otherwise. Callers just stop.
std::vector<std::string> SendQueue::Pieces(SendLane lane, std::string_view line)
{
    const std::string cut = CutAtLineEnd(line);
    std::vector<std::string> pieces = OutgoingLines(cut, RelayedMaskLength(connection_.Session()));
    if (pieces.empty())
        Tell(lane == SendLane::User ? saidIn_.data() : nullptr, RefusedLineText(cut));
    return pieces;
}

bool SendQueue::Append(SendLane lane, std::string_view line, Options options)
{
    Lane& target = LaneOf(lane);
    const std::vector<std::string> pieces = Pieces(lane, line);
    if (pieces.empty())
        return false;
    // All pieces enter or none, so a message is never queued in part: with 1998 waiting, 3 pieces
    // make 2001, over 2000, and the whole line is refused.
    if (target.entries.size() + pieces.size() > target.bound) {
        if (lane == SendLane::User) {
            Count(refused_, saidIn_.data(), pieces.size());
            if (!userFullReported_) {
                userFullReported_ = true;
                connection_.Sink().AddMessage(std::nullopt,
                                              "The send queue is full: lines are dropped until it has room again",
                                              EvError, true);
            }
        }
        return false;
    }
    for (const std::string& piece : pieces) {
        target.entries.push_back({.line = piece,
                                  .saidIn = lane == SendLane::User ? saidIn_ : nullptr,
                                  .ctcpReply = options.ctcpReply,
                                  .unthrottled = options.unthrottled,
                                  .whoId = options.whoId});
    }
    if (options.ctcpReply)
        waitingCtcpReplies_ += pieces.size();
    // May write the line before returning. True therefore means accepted, whether it has left or
    // still waits.
    Pump();
    return true;
}

// The lanes are emptied before the write, so a link end that follows finds none of these lines to
// report a second time. QUIT itself skips lanes and throttle.
void SendQueue::SendQuit(std::string_view line)
{
    const std::deque<Entry> dropped = Drop(user_);
    Drop(automatic_);
    Drop(queries_);
    ReportRefused();
    ReportDropped(dropped);
    connection_.SendLineNow(line);
    UpdateTimer();
}

std::deque<SendQueue::Entry> SendQueue::Drop(Lane& lane)
{
    std::deque<Entry> dropped;
    // Swapped out first, so the lane is already empty while the WHO queue is being told.
    dropped.swap(lane.entries);
    for (const Entry& entry : dropped) {
        if (entry.ctcpReply)
            --waitingCtcpReplies_;
        if (entry.whoId)
            connection_.Who().Forget(entry.whoId);
    }
    if (&lane == &user_)
        userFullReported_ = false;
    return dropped;
}

void SendQueue::Clear()
{
    // The waiting lines go unreported, but refusals counted earlier are still told, as the lane
    // has room again.
    Drop(user_);
    Drop(automatic_);
    Drop(queries_);
    ReportRefused();
    UpdateTimer();
}

void SendQueue::LinkWelcomed()
{
    welcomed_ = true;
    Pump();
}

void SendQueue::LinkEnded()
{
    // State is reset before the reports, whose handlers may queue lines: those already fall under
    // the next link's rules, with a full burst and no welcome yet.
    welcomed_ = false;
    userRegisters_ = false;
    allowance_ = kBurstLines;
    ownTicks_ = 0;
    const std::deque<Entry> dropped = Drop(user_);
    Drop(automatic_);
    Drop(queries_);
    UpdateTimer();
    ReportRefused();
    ReportDropped(dropped);
}

void SendQueue::Tell(ConversationTarget* window, const std::string& text)
{
    if (!window)
        connection_.Sink().AddMessage(std::nullopt, text, EvError, true);
    else if (ChannelTarget* channel = window->AsChannel())
        channel->AddMessage(std::nullopt, text, EvError, true);
    else if (QueryTarget* query = window->AsQuery())
        query->AddMessage(std::nullopt, text, EvError, true, true);
}

void SendQueue::ReportDropped(const std::deque<Entry>& dropped)
{
    // Each window once, in the order of its first line; a window that is
    // gone counts as the server window.
    WindowCounts counts;
    for (const Entry& entry : dropped)
        Count(counts, entry.saidIn.data(), 1);
    for (const auto& [window, count] : counts)
        Tell(window.data(), NotSentText(count, "the link closed"));
}

void SendQueue::ReportRefused()
{
    // Taken first: a window's handler may say more.
    const WindowCounts refused = std::exchange(refused_, {});
    for (const auto& [window, count] : refused)
        Tell(window.data(), NotSentText(count, "the send queue is full"));
}

SendQueue::Lane* SendQueue::NextLane()
{
    if (!connection_.IsLinkUp())
        return nullptr;
    if (!welcomed_)
        return RegistrationLane();
    // Looked at only in the front entry, so an unthrottled line skips the allowance but not the
    // user's lines ahead of it.
    if (!user_.entries.empty() && user_.entries.front().unthrottled)
        return &user_;
    if (allowance_ <= 0)
        return nullptr;
    Lane* own = !automatic_.entries.empty() ? &automatic_ : !queries_.entries.empty() ? &queries_ : nullptr;
    // Comes before the user's lane and may spend even the reserved line. Under steady typing the
    // wait reaches 4 ticks, one own line leaves, and Pump starts the count again at 0.
    if (own && ownTicks_ >= kOwnFloorTicks)
        return own;
    if (!user_.entries.empty())
        return &user_;
    // With 5 allowed and only own lines waiting, four leave at once; at 1 the reserve holds the
    // rest back until the next tick makes it 2.
    return own && allowance_ > kUserReserve ? own : nullptr;
}

// Only the user's lane is ever offered before the welcome, so automatic lines and queries wait
// even when they are the only ones.
SendQueue::Lane* SendQueue::RegistrationLane()
{
    std::deque<Entry>& entries = user_.entries;
    if (!connection_.Session().Flags.IsSet(SESSION_CONNECTING) || allowance_ <= 0 || entries.empty())
        return nullptr;
    if (userRegisters_)
        return &user_;
    // The registration's lines leave ahead of the rest, which waits for the welcome.
    const auto registration =
        std::find_if(entries.begin(), entries.end(), [](const Entry& entry) { return IsRegistrationLine(entry.line); });
    if (registration == entries.end())
        return nullptr;
    // Take removes the front entry, so the chosen line is moved there; the lines it passes keep
    // their order.
    std::rotate(entries.begin(), registration, std::next(registration));
    return &user_;
}

// The lane must not be empty. Removal goes through here so that the CTCP reply count and the
// full-lane notice stay in step with the entries.
SendQueue::Entry SendQueue::Take(Lane& lane)
{
    Entry entry = std::move(lane.entries.front());
    lane.entries.pop_front();
    if (entry.ctcpReply)
        --waitingCtcpReplies_;
    if (&lane == &user_ && lane.entries.size() < lane.bound)
        userFullReported_ = false;
    return entry;
}

void SendQueue::Pump()
{
    // A line written may end the link, whose handlers may queue more: the
    // outer pass goes on with what is left.
    if (!pumping_ && holds_ == 0) {
        pumping_ = true;
        while (Lane* lane = NextLane()) {
            // Out of the queue first: a stalled link ends inside the write.
            const Entry entry = Take(*lane);
            if (!entry.unthrottled)
                --allowance_;
            if (lane != &user_)
                ownTicks_ = 0;
            if (entry.whoId)
                connection_.Who().Sent(entry.whoId);
            connection_.SendLineNow(entry.line);
        }
        pumping_ = false;
    }
    UpdateTimer();
}

void SendQueue::UpdateTimer()
{
    // Ticks continue with empty lanes until the burst is refilled. A running timer is left alone,
    // because start() would restart its interval and frequent queueing could put the tick off
    // indefinitely.
    const bool needed = allowance_ < kBurstLines || !user_.entries.empty() || !automatic_.entries.empty()
                        || !queries_.entries.empty();
    if (needed && !throttleTimer_.isActive())
        throttleTimer_.start();
    else if (!needed)
        throttleTimer_.stop();
}

std::vector<std::string> SendQueue::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(user_.entries.size() + automatic_.entries.size() + queries_.entries.size());
    for (const Lane* lane : {&user_, &automatic_, &queries_})
        for (const Entry& entry : lane->entries)
            lines.push_back(entry.line);
    return lines;
}

// Picks by plain lane order and spends no allowance.
std::string SendQueue::TakeFront()
{
    Lane& lane = !user_.entries.empty() ? user_ : !automatic_.entries.empty() ? automatic_ : queries_;
    Entry entry = Take(lane);
    if (entry.whoId)
        connection_.Who().Sent(entry.whoId);
    UpdateTimer();
    // A member of a local is not moved implicitly on return, so without std::move the string would
    // be copied.
    return std::move(entry.line);
}

void SendQueue::ThrottleTick()
{
    if (allowance_ < kBurstLines)
        ++allowance_;
    const bool ownWaiting = !automatic_.entries.empty() || !queries_.entries.empty();
    // Capped at the floor, and back to 0 when nothing of the queue's own waits, so a later line
    // cannot profit from idle ticks.
    ownTicks_ = ownWaiting ? std::min(ownTicks_ + 1, kOwnFloorTicks) : 0;
    Pump();
    // After the pump, which may just have made the room that lets the refusals be told.
    if (!refused_.empty() && user_.entries.size() < user_.bound)
        ReportRefused();
}

void SendQueue::LagTick()
{
    TIRCSession& session = connection_.Session();
    if (!Preferences.GetUseLagMeter() || !session.Flags.IsSet(SESSION_REGISTERED) || !welcomed_
        || !connection_.IsLinkUp())
        return;
    if (lagFlags_.IsSet(LAG_PING_OUTSTANDING)) {
        // Lag is in whole seconds: a 30000 ms interval adds 30 for each tick without an answer.
        session.Lag += lagTimer_.interval() / 1000;
        return;
    }
    lagPingTime_ = connection_.Now();
    lagFlags_.Set(LAG_PING_OUTSTANDING);
    // Written past the lanes, so time spent waiting in the queue does not count as lag.
    connection_.SendLineNow("PING LAG" + std::to_string(static_cast<unsigned>(lagPingTime_)));
}

bool SendQueue::TakePong()
{
    if (!lagFlags_.IsSet(LAG_PING_OUTSTANDING))
        return false;
    // The measured time replaces the estimate grown by the ticks: pinged at 1000 and answered at
    // 1003 gives 3.
    connection_.Session().Lag = static_cast<int>(connection_.Now() - lagPingTime_);
    lagFlags_.Clear(LAG_PING_OUTSTANDING);
    return true;
}
