#include "session/targets/QueryWindowList.h"

#include "session/targets/QueryTarget.h"

#include <algorithm>
#include <iterator>

void QueryWindowList::Add(QueryTarget* window)
{
    if (!order_.empty() && order_.back() == window)
        return;
    if (order_.size() >= 2 * prunedSize_ + 16) {
        std::erase_if(order_, [](const Entry& entry) { return entry.isNull(); });
        for (auto filed = byPeer_.begin(); filed != byPeer_.end();) {
            std::erase_if(filed->second, [](const Entry& entry) { return entry.isNull(); });
            filed = filed->second.empty() ? byPeer_.erase(filed) : std::next(filed);
        }
        prunedSize_ = order_.size();
    }
    order_.emplace_back(window);
    byPeer_[window->Peer()].emplace_back(window);
}

void QueryWindowList::Remove(const QueryTarget* window)
{
    std::erase_if(order_, [&](const Entry& entry) { return entry.isNull() || entry == window; });
    prunedSize_ = order_.size();
    if (window)
        Unfile(window, window->Peer());
}

QueryTarget* QueryWindowList::Find(std::string_view nick, bool skipDCC) const
{
    const auto filed = byPeer_.find(nick);
    if (filed == byPeer_.end())
        return nullptr;
    for (const Entry& window : filed->second)
        if (window && EqualsNoCase(window->Peer(), nick) && !(skipDCC && window->IsDCC()))
            return window;
    return nullptr;
}

void QueryWindowList::PeerRenamed(QueryTarget* window, std::string_view oldNick)
{
    if (Unfile(window, oldNick))
        byPeer_[window->Peer()].emplace_back(window);
}

bool QueryWindowList::Unfile(const QueryTarget* window, std::string_view nick)
{
    const auto filed = byPeer_.find(nick);
    if (filed == byPeer_.end())
        return false;
    bool found = false;
    std::erase_if(filed->second, [&](const Entry& entry) {
        found = found || entry == window;
        return entry.isNull() || entry == window;
    });
    if (filed->second.empty())
        byPeer_.erase(filed);
    return found;
}
