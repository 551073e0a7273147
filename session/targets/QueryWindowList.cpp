/*
 * Keeps each query window both in order_ and in byPeer_, which Add, Remove and PeerRenamed hold in
 * step, while windows that went by themselves are swept from both.
 */
#include "session/targets/QueryWindowList.h"

#include "session/targets/QueryTarget.h"

void QueryWindowList::Add(QueryTarget* window)
{
    // The host may list a window before it opens; a second add is the same window.
    if (byPeer_.Holds(window, window->Peer()))
        return;
    if (sweep_.SweepIfDue(order_, [](const Entry& entry) { return entry.isNull(); }))
        byPeer_.DropGone();
    order_.emplace_back(window);
    byPeer_.File(window, window->Peer());
}

void QueryWindowList::Remove(const QueryTarget* window)
{
    // DueNow must come first: the sweep below is also what takes the window itself out of order_.
    sweep_.DueNow();
    sweep_.SweepIfDue(order_, [&](const Entry& entry) { return entry.isNull() || entry == window; });
    if (window)
        byPeer_.Unfile(window, window->Peer());
}

QueryTarget* QueryWindowList::Find(std::string_view nick, bool skipDCC) const
{
    return byPeer_.Find(nick, [&](const QueryTarget& window) {
        return EqualsNoCase(window.Peer(), nick) && !(skipDCC && window.IsDCC());
    });
}

void QueryWindowList::PeerRenamed(QueryTarget* window, std::string_view oldNick)
{
    // A window not filed under the old nick stays unfiled.
    if (byPeer_.Unfile(window, oldNick))
        byPeer_.File(window, window->Peer());
}
