#include "session/SendQueue.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"
#include "session/IRCSession.h"
#include "session/SessionSink.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/QueryTarget.h"
#include "session/who/WhoQueue.h"
#include "settings/Prefs.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// What a link still registering may send: the nick the user picks, or its end.
bool IsRegistrationLine(std::string_view line)
{
    const std::string_view word = line.substr(0, line.find(' '));
    return EqualsNoCase(word, "NICK") || EqualsNoCase(word, "QUIT");
}

std::string NotSentText(std::size_t count)
{
    return count == 1 ? std::string("1 line was not sent: the link closed")
                      : std::to_string(count) + " lines were not sent: the link closed";
}

}  // namespace

SendQueue::SaidIn::SaidIn(SendQueue& queue, ConversationTarget* window) : queue_(queue), previous_(queue.saidIn_)
{
    queue_.saidIn_ = window;
}

SendQueue::SaidIn::~SaidIn()
{
    queue_.saidIn_ = previous_;
}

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
    return Append(SendLane::User, line, false, 0);
}

bool SendQueue::QueueAutomatic(std::string_view line)
{
    return Append(SendLane::Automatic, line, false, 0);
}

bool SendQueue::QueueCtcpReply(std::string_view line)
{
    if (waitingCtcpReplies_ >= kMaxQueuedCtcpReplies)
        return false;
    return Append(SendLane::Automatic, line, true, 0);
}

bool SendQueue::QueueWho(SendLane lane, std::string_view line, std::uint64_t whoId)
{
    return Append(lane, line, false, whoId);
}

bool SendQueue::Append(SendLane lane, std::string_view line, bool ctcpReply, std::uint64_t whoId)
{
    std::deque<Entry>& queue = lane == SendLane::User ? user_ : automatic_;
    if (queue.size() >= kMaxQueuedLines) {
        if (!fullReported_) {
            fullReported_ = true;
            connection_.Sink().AddMessage(std::nullopt, "The send queue is full: lines are dropped until it has room again",
                                          EvError, true);
        }
        return false;
    }
    Entry entry;
    entry.line = CutAtLineEnd(line);
    if (lane == SendLane::User)
        entry.saidIn = saidIn_;
    entry.ctcpReply = ctcpReply;
    entry.whoId = whoId;
    queue.push_back(std::move(entry));
    if (ctcpReply)
        ++waitingCtcpReplies_;
    Pump();
    return true;
}

void SendQueue::Clear()
{
    user_.clear();
    automatic_.clear();
    waitingCtcpReplies_ = 0;
    fullReported_ = false;
    UpdateTimer();
}

void SendQueue::LinkWelcomed()
{
    welcomed_ = true;
    Pump();
}

void SendQueue::LinkEnded()
{
    welcomed_ = false;
    std::deque<Entry> dropped;
    dropped.swap(user_);
    allowance_ = kBurstLines;
    Clear();
    ReportDropped(dropped);
}

void SendQueue::ReportDropped(const std::deque<Entry>& dropped)
{
    // Each window once, in the order of its first line; a window that is
    // gone counts as the server window.
    std::vector<std::pair<QPointer<ConversationTarget>, std::size_t>> counts;
    for (const Entry& entry : dropped) {
        ConversationTarget* window = entry.saidIn.data();
        const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& each) { return each.first == window; });
        if (it == counts.end())
            counts.emplace_back(window, 1);
        else
            ++it->second;
    }
    for (const auto& [window, count] : counts) {
        const std::string text = NotSentText(count);
        if (!window)
            connection_.Sink().AddMessage(std::nullopt, text, EvError, true);
        else if (ChannelTarget* channel = window->AsChannel())
            channel->AddMessage(std::nullopt, text, EvError, true);
        else if (QueryTarget* query = window->AsQuery())
            query->AddMessage(std::nullopt, text, EvError, true, true);
    }
}

std::deque<SendQueue::Entry>* SendQueue::NextLane()
{
    if (!connection_.IsLinkUp())
        return nullptr;
    if (welcomed_) {
        if (!user_.empty())
            return &user_;
        return automatic_.empty() || allowance_ <= kUserReserve ? nullptr : &automatic_;
    }
    // Before the welcome only a registering link's own lines leave, ahead of the rest.
    if (!connection_.Session().Flags.IsSet(SESSION_CONNECTING))
        return nullptr;
    const auto registration = std::find_if(user_.begin(), user_.end(),
                                           [](const Entry& entry) { return IsRegistrationLine(entry.line); });
    if (registration == user_.end())
        return nullptr;
    std::rotate(user_.begin(), registration, std::next(registration));
    return &user_;
}

SendQueue::Entry SendQueue::Take(std::deque<Entry>& lane)
{
    Entry entry = std::move(lane.front());
    lane.pop_front();
    if (entry.ctcpReply)
        --waitingCtcpReplies_;
    if (lane.size() < kMaxQueuedLines)
        fullReported_ = false;
    return entry;
}

void SendQueue::Pump()
{
    // A line written may end the link, whose handlers may queue more: the
    // outer pass goes on with what is left.
    if (!pumping_ && holds_ == 0) {
        pumping_ = true;
        while (allowance_ > 0) {
            std::deque<Entry>* lane = NextLane();
            if (!lane)
                break;
            // Out of the queue first: a stalled link ends inside the write.
            const Entry entry = Take(*lane);
            --allowance_;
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
    const bool needed = allowance_ < kBurstLines || !user_.empty() || !automatic_.empty();
    if (needed && !throttleTimer_.isActive())
        throttleTimer_.start();
    else if (!needed)
        throttleTimer_.stop();
}

std::vector<std::string> SendQueue::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(user_.size() + automatic_.size());
    for (const std::deque<Entry>* lane : {&user_, &automatic_})
        for (const Entry& entry : *lane)
            lines.push_back(entry.line);
    return lines;
}

std::string SendQueue::TakeFront()
{
    std::deque<Entry>& lane = user_.empty() ? automatic_ : user_;
    Entry entry = Take(lane);
    if (entry.whoId)
        connection_.Who().Sent(entry.whoId);
    UpdateTimer();
    return std::move(entry.line);
}

void SendQueue::ThrottleTick()
{
    if (allowance_ < kBurstLines)
        ++allowance_;
    Pump();
}

void SendQueue::LagTick()
{
    TIRCSession& session = connection_.Session();
    if (!Preferences.GetUseLagMeter() || !session.Flags.IsSet(SESSION_REGISTERED) || !welcomed_
        || !connection_.IsLinkUp())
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
    const long room = 498 - static_cast<long>(target.size()) - static_cast<long>(RelayedMaskLength(connection_.Session()));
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
