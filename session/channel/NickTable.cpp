/*
 * Finds members by case-folded nick in an open-addressed table with linear probing. Each slot
 * keeps the hash beside the pointer, so growing and removing need not hash nicks again. Members
 * are not owned, and a nick must not change while its member is filed here. Insert does not look
 * for duplicates; the caller must.
 */
#include "session/channel/NickTable.h"

#include "platform/Text.h"

#include <bit>

namespace {

constexpr int kFirstBits = 4;

}  // namespace

std::uint32_t NickTable::HashOf(std::string_view nick)
{
    const std::uint64_t hash = FoldedHash(nick);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::size_t NickTable::Home(std::uint32_t hash) const
{
    // Fibonacci hashing: the top bits of the product.
    return static_cast<std::size_t>(static_cast<std::uint32_t>(hash * 0x9E3779B9u) >> (32 - bits_));
}

std::size_t NickTable::SlotOf(std::string_view nick, std::uint32_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    // Ends at the match or at the first free slot; the half-empty table guarantees one.
    for (std::size_t at = Home(hash);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (!slot.user || (slot.hash == hash && EqualsNoCase(slot.user->Nick, nick)))
            return at;
    }
}

TUser* NickTable::Find(std::string_view nick) const
{
    return size_ == 0 ? nullptr : slots_[SlotOf(nick, HashOf(nick))].user;
}

void NickTable::Prefetch(std::string_view nick) const
{
    // Without slots bits_ is 0 and Home would shift by 32, which is undefined.
    if (size_ != 0)
        __builtin_prefetch(&slots_[Home(HashOf(nick))]);
}

void NickTable::Place(const Slot& slot)
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = Home(slot.hash);
    while (slots_[at].user)
        at = (at + 1) & mask;
    slots_[at] = slot;
}

void NickTable::Grow()
{
    std::vector<Slot> old(std::size_t{1} << (bits_ == 0 ? kFirstBits : bits_ + 1));
    old.swap(slots_);
    // Must be set before Place, whose Home depends on it.
    bits_ = std::countr_zero(slots_.size());
    for (const Slot& slot : old)
        if (slot.user)
            Place(slot);
}

void NickTable::Insert(TUser& user)
{
    // At most half the slots are used, so a probe ends soon.
    if ((size_ + 1) * 2 > slots_.size())
        Grow();
    Place({&user, HashOf(user.Nick)});
    ++size_;
}

TUser* NickTable::Take(std::string_view nick)
{
    if (size_ == 0)
        return nullptr;
    std::size_t hole = SlotOf(nick, HashOf(nick));
    TUser* const taken = slots_[hole].user;
    if (!taken)
        return nullptr;
    // Each later entry of the run that may stand at the hole moves into it.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = (hole + 1) & mask; slots_[at].user; at = (at + 1) & mask) {
        // An entry moves only if its home is not past the hole. With the hole at 3, an entry at 5
        // moves if its home is 3 (2 >= 2) but not if it is 4 (1 < 2).
        if (((at - Home(slots_[at].hash)) & mask) >= ((at - hole) & mask)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = {};
    --size_;
    return taken;
}

void NickTable::Clear()
{
    slots_.clear();
    size_ = 0;
    bits_ = 0;
}
