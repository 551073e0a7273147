/*
 * Keeps channel windows in three structures that AddChanWin and RemoveChanWin change together:
 * chanWindows_ in order of adding, channelsByName_ for look-ups by name, and listings_ sorted by
 * address with each window's place. Query windows are handed on to queryWindows_. A window
 * destroyed without a removal turns null in these lists until DropGoneChannels sweeps it out.
 * ChannelsWith goes from a nick through members_ to listings_, so it need not ask every channel.
 */
#include "session/targets/ConnectionWindows.h"

#include "platform/Text.h"
#include "session/targets/ChannelTarget.h"
#include "session/targets/QueryTarget.h"
#include "session/targets/WindowHost.h"

#include <algorithm>
#include <functional>

namespace {

// The copies are still QPointers, so one can turn null while the caller walks the result; callers
// test each again.
template <typename T>
std::vector<QPointer<T>> Alive(const std::vector<QPointer<T>>& windows)
{
    std::vector<QPointer<T>> alive;
    for (const QPointer<T>& window : windows)
        if (window)
            alive.push_back(window);
    return alive;
}

}  // namespace

ChannelTarget* ConnectionWindows::FindChanWin(std::string_view name) const
{
    return channelsByName_.Find(name, [](const ChannelTarget&) { return true; });
}

QueryTarget* ConnectionWindows::FindQueryWin(std::string_view nick, bool create, bool skipDCC)
{
    // With skipDCC set, a peer whose only window holds a chat counts as having none, so create
    // then makes a second window beside it.
    if (QueryTarget* window = queryWindows_.Find(nick, skipDCC))
        return window;
    if (!create || !host_)
        return nullptr;
    QueryTarget* window = host_->CreateQuery(connection_, nick);
    if (window)
        AddQueryWin(window);
    return window;
}

void ConnectionWindows::RemoveChanWin(ChannelTarget* window)
{
    // The removal walks the list anyway.
    channelSweep_.DueNow();
    DropGoneChannels();
    std::erase_if(chanWindows_, [&](const QPointer<ChannelTarget>& w) { return w == window; });
    if (const auto at = ListingAt(window); at != listings_.end() && at->first == window)
        listings_.erase(at);
    // Unfile looks only under the name given, so the window must still carry the name it was filed
    // under.
    if (window)
        channelsByName_.Unfile(window, window->Name());
}

void ConnectionWindows::RemoveQueryWin(QueryTarget* window)
{
    queryWindows_.Remove(window);
}

std::vector<QPointer<ChannelTarget>> ConnectionWindows::ChannelSnapshot() const
{
    return Alive(chanWindows_);
}

std::vector<QPointer<QueryTarget>> ConnectionWindows::QuerySnapshot() const
{
    return Alive(queryWindows_.Order());
}

ChannelTarget* ConnectionWindows::CreateChanWin(std::string_view name)
{
    if (!host_)
        return nullptr;
    ChannelTarget* window = host_->CreateChannel(connection_, name);
    if (window)
        AddChanWin(window);
    return window;
}

void ConnectionWindows::AddChanWin(ChannelTarget* window)
{
    // The host may list a window before it opens; a second add is the same window.
    if (channelsByName_.Holds(window, window->Name()))
        return;
    DropGoneChannels();
    chanWindows_.emplace_back(window);
    const Listing listing{nextPlace_++, window};
    // The listing of a gone window stays until a sweep, and a new window can be given the same
    // address. The key is then already there, and its listing is overwritten with the new place
    // and a live pointer; inserting would leave two entries for one key.
    if (const auto at = ListingAt(window); at != listings_.end() && at->first == window)
        at->second = listing;
    else
        listings_.insert(at, {window, listing});
    channelsByName_.File(window, window->Name());
}

void ConnectionWindows::DropGoneChannels()
{
    const std::size_t before = chanWindows_.size();
    if (!channelSweep_.SweepIfDue(chanWindows_, [](const QPointer<ChannelTarget>& w) { return w.isNull(); }))
        return;
    channelsByName_.DropGone();
    // This must come before the members are dropped: Listed compares addresses alone, so a gone
    // window's listing would keep its members filed.
    std::erase_if(listings_, [](const auto& each) { return each.second.window.isNull(); });
    // Windows that went without closing leave their members filed.
    if (chanWindows_.size() < before)
        members_.DropUnless([&](const ChannelTarget* window) { return Listed(window); });
}

ConnectionWindows::Listings::iterator ConnectionWindows::ListingAt(const ChannelTarget* window)
{
    // std::less orders any two pointers consistently, which a plain < does not promise for
    // unrelated objects. Insertion and look-up must use the same order.
    return std::lower_bound(listings_.begin(), listings_.end(), window,
                            [](const auto& each, const ChannelTarget* w) { return std::less<>()(each.first, w); });
}

ConnectionWindows::Listings::const_iterator ConnectionWindows::ListingAt(const ChannelTarget* window) const
{
    return std::lower_bound(listings_.begin(), listings_.end(), window,
                            [](const auto& each, const ChannelTarget* w) { return std::less<>()(each.first, w); });
}

bool ConnectionWindows::Listed(const ChannelTarget* window) const
{
    const auto at = ListingAt(window);
    return at != listings_.end() && at->first == window;
}

std::vector<QPointer<ChannelTarget>> ConnectionWindows::ChannelsWith(std::string_view nick) const
{
    std::vector<const Listing*> listed;
    members_.ForEachUnder(nick, [&](const ChannelTarget* window) {
        const auto listing = ListingAt(window);
        // The address from members_ is only compared, never followed, since its window may be
        // gone. A null QPointer in the listing fails the last test.
        if (listing != listings_.end() && listing->first == window && listing->second.window.data() == window)
            listed.push_back(&listing->second);
    });
    // Sorting by place restores the list's order and brings repeats together for the unique below:
    // places 5, 2, 5 become 2, 5, 5 and then 2, 5.
    std::sort(listed.begin(), listed.end(), [](const Listing* a, const Listing* b) { return a->place < b->place; });
    // A channel filed under two nicks of one hash comes twice.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::vector<QPointer<ChannelTarget>> windows;
    windows.reserve(listed.size());
    for (const Listing* listing : listed)
        windows.push_back(listing->window);
    return windows;
}

bool ConnectionWindows::HasChannels() const
{
    return std::any_of(chanWindows_.begin(), chanWindows_.end(),
                       [](const QPointer<ChannelTarget>& w) { return !w.isNull(); });
}

void ConnectionWindows::AddQueryWin(QueryTarget* window)
{
    queryWindows_.Add(window);
}

void ConnectionWindows::UpdateUserHost(std::string_view nick, std::string_view userHost)
{
    // The walk is over a copy, as SetUserHost may change the lists, and each window is tested just
    // before its call.
    for (const QPointer<ChannelTarget>& window : ChannelSnapshot())
        if (window)
            window->SetUserHost(nick, userHost);
    for (const QPointer<QueryTarget>& window : QuerySnapshot())
        if (window)
            window->PeerHostChanged(nick, userHost);
}
