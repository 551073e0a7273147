/*
 * Turns ISON replies into reports of nicks joining and leaving. ExpectReplies queues one batch for
 * each line sent, and ApplyIsonReply takes the front batch for each reply, so replies must come in
 * the order of the lines. A reply clears the Seen marks it covers, Present sets them again or adds
 * new nicks, and Sweep reports those left unmarked. Reports may call back into the handler, which
 * is why state is changed before they are made.
 */
#include "lists/NotifyHandler.h"

#include "lists/NotifyMgr.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// Sets a slot for a scope and puts its previous value back, also on the way
// out of a nested reply.
template <typename T>
class ScopedValue {
public:
    // previous_ is copied in the initialiser list, before the body overwrites the slot.
    ScopedValue(T& slot, T value) : slot_(slot), previous_(slot) { slot_ = value; }
    ~ScopedValue() { slot_ = previous_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& slot_;
    T previous_;
};

}  // namespace

bool TNotifyHandler::Batch::Covers(const std::string& nick) const
{
    return nicks.contains(nick) || (pollNicks && !pollNicks->contains(nick));
}

void TNotifyHandler::Clear()
{
    items_.clear();
    batches_.clear();
    // Tells an ApplyIsonReply still running further up the stack that its items are gone.
    ++generation_;
    polling_ = false;
}

void TNotifyHandler::Registered()
{
    Clear();
    // Has to follow Clear, which switches polling off.
    polling_ = true;
}

void TNotifyHandler::DropBatches()
{
    batches_.clear();
}

bool TNotifyHandler::AwaitingReplies(std::time_t now)
{
    // Giving up drops the awaited lines but keeps the items, so nobody is reported as gone for
    // want of a reply.
    if (!batches_.empty() && now >= giveUpAt_)
        DropBatches();
    return AwaitingReplies();
}

void TNotifyHandler::ExpectReplies(std::vector<std::vector<std::string>> lineNicks, std::size_t queued,
                                   std::time_t giveUpAt)
{
    // The last awaited line covers the nicks no line of the poll asked
    // about, and only those: the nicks of lines not queued are left alone.
    NickSet pollNicks;
    // Gathered before the loop below moves the strings out of lineNicks.
    for (const std::vector<std::string>& nicks : lineNicks)
        pollNicks.insert(nicks.begin(), nicks.end());
    // With three lines and two queued, the third line's nicks are in pollNicks but in no batch, so
    // neither reply covers them.
    queued = std::min(queued, lineNicks.size());
    for (std::size_t i = 0; i < queued; ++i) {
        Batch batch;
        for (std::string& nick : lineNicks[i])
            batch.nicks.insert(std::move(nick));
        batches_.push_back(std::move(batch));
    }
    if (queued > 0)
        batches_.back().pollNicks = std::move(pollNicks);
    giveUpAt_ = giveUpAt;
}

void TNotifyHandler::ApplyIsonReply(NotifySink& sink, const std::vector<std::string>& words)
{
    const std::uint64_t generation = generation_;
    std::optional<Batch> batch;
    if (!batches_.empty()) {
        // Moved into a local, so the batch scope_ points to outlives a Clear made during a report.
        batch = std::move(batches_.front());
        batches_.pop_front();
    }
    const ScopedValue<const Batch*> scope(scope_, batch ? &*batch : nullptr);
    ClearSeen();
    for (const std::string& word : words) {
        if (word.empty())
            continue;
        Present(sink, word);
        // The handler was cleared during a report; the remaining words belong to the old state,
        // and a sweep would judge the new one by them.
        if (generation_ != generation)
            return;
    }
    Sweep(sink);
}

void TNotifyHandler::ClearSeen()
{
    for (Item& item : items_)
        if (Covered(item))
            item.Seen = false;
}

void TNotifyHandler::Present(NotifySink& sink, std::string_view nick)
{
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const Item& item) { return EqualsNoCase(item.Nick, nick); });
    if (found != items_.end()) {
        found->Seen = true;
        return;
    }
    const std::string spelled(nick);
    // Added before the reports, so that a nested reply naming the same nick finds it and does not
    // announce it twice.
    items_.push_back({spelled, true});
    Show(sink, spelled + " has joined IRC");
    sink.PlaySound(SoundNotify);
    sink.FireNotifyEvent(spelled, "on");
    list_.SetOnline(spelled, true);
}

void TNotifyHandler::Sweep(NotifySink& sink)
{
    // Taken out first: a report may run code that clears the handler.
    std::vector<std::string> gone;
    // Runs backwards so that an erase does not shift items still to be visited. Leavers are
    // therefore reported last first: with a, b, c and only b seen, c comes before a.
    for (std::size_t i = items_.size(); i-- > 0;) {
        if (!items_[i].Seen && Covered(items_[i])) {
            gone.push_back(std::move(items_[i].Nick));
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const std::string& nick : gone) {
        Show(sink, nick + " has left IRC");
        sink.FireNotifyEvent(nick, "off");
        list_.SetOnline(nick, false);
    }
}

std::vector<std::string> TNotifyHandler::OnlineNicks() const
{
    std::vector<std::string> nicks;
    for (const Item& item : items_)
        nicks.push_back(item.Nick);
    return nicks;
}

void TNotifyHandler::Show(NotifySink& sink, const std::string& text) const
{
    // Other values print nothing, but the sound, the event and the online mark do not depend on
    // this setting.
    switch (sink.NotifyDisplay()) {
    case 0:
        sink.PrintToCurrent({}, text, EvNotify);
        break;
    case 1:
        sink.AddMessage(std::nullopt, text, EvNotify, false);
        break;
    default:
        break;
    }
}
