/*
 * Keeps one list per connection of nicks with a time and a kind. Both recording methods go through
 * Note, which also prunes, and both questions through Has, which changes nothing and so checks the
 * age itself.
 */
#include "dcc/LumikoPeers.h"

#include "platform/Text.h"
#include "session/ConnectionContext.h"

#include <algorithm>

LumikoPeers& LumikoPeers::Of(ConnectionContext& connection)
{
    if (auto* peers = connection.findChild<LumikoPeers*>(QString(), Qt::FindDirectChildrenOnly))
        return *peers;
    // The connection becomes the QObject parent, which deletes the object.
    return *new LumikoPeers(&connection);
}

void LumikoPeers::Invited(std::string_view nick, std::int64_t now)
{
    Note(nick, now, true);
}

void LumikoPeers::Accepted(std::string_view nick, std::int64_t now)
{
    Note(nick, now, false);
}

bool LumikoPeers::WasInvited(std::string_view nick, std::int64_t now) const
{
    return Has(nick, now, true);
}

bool LumikoPeers::IsPeer(std::string_view nick, std::int64_t now) const
{
    return Has(nick, now, false);
}

void LumikoPeers::Note(std::string_view nick, std::int64_t now, bool invited)
{
    // A repeat replaces the older entry of the same kind, which keeps the list in time order; an
    // entry of the other kind stays.
    std::erase_if(entries_, [&](const Entry& entry) {
        return now - entry.since >= kLifetime || (entry.invited == invited && EqualsNoCase(entry.nick, nick));
    });
    if (entries_.size() >= kMaxEntries)
        entries_.pop_front();
    entries_.push_back({std::string(nick), now, invited});
}

bool LumikoPeers::Has(std::string_view nick, std::int64_t now, bool invitedOnly) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        // An entry made at 1000 counts from 1000 through 1599.
        return (entry.invited || !invitedOnly) && now - entry.since < kLifetime && now >= entry.since
               && EqualsNoCase(entry.nick, nick);
    });
}
