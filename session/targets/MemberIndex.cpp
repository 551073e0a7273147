/*
 * An open-addressing hash table with linear probing, whose slots head linked chains of cells kept
 * in one vector. File finds or makes the slot for a nick's hash and puts a new cell at the head of
 * its chain; Unfile unlinks one cell and marks the slot cleared when the chain is empty. Links are
 * indexes into cells_, so they survive its growth, but Pack renumbers them.
 */
#include "session/targets/MemberIndex.h"

#include "platform/Text.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::size_t kFirstCapacity = 64;

}  // namespace

std::uint32_t MemberIndex::HashOf(std::string_view nick)
{
    const std::uint64_t hash = FoldedHash(nick);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The table size must be a power of two above 1, or the shift is wrong. With 64 slots the shift is
// 58, which leaves 6 bits: hash 1 goes to slot 39 and hash 2 to slot 15.
std::size_t MemberIndex::Home(std::uint32_t hash) const
{
    // Fibonacci hashing: the top bits of the product.
    const int bits = std::countr_zero(slots_.size());
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

const MemberIndex::Slot* MemberIndex::Find(std::uint32_t hash) const
{
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Home(hash);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        // Only a never used slot ends the search. A cleared one is stepped over, because the hash
        // may have been placed beyond it.
        if (slot.head == kEmpty)
            return nullptr;
        if (slot.head != kCleared && slot.hash == hash)
            return &slot;
    }
}

// With 64 slots, a call that finds 44 in use rebuilds first, as 450 exceeds 448. If all 44 are
// live the table grows to 128; if only 10 are, it stays at 64 and just sheds the cleared slots.
MemberIndex::Slot& MemberIndex::FindOrAdd(std::uint32_t hash)
{
    // At most 70% of the slots are ever in use, so a probe always ends; a
    // rebuild leaves at most half in use.
    if ((used_ + 1) * 10 > slots_.size() * 7)
        Rebuild(std::max(kFirstCapacity, std::bit_ceil((live_ + 1) * 2)));
    const std::size_t mask = slots_.size() - 1;
    Slot* reusable = nullptr;
    for (std::size_t at = Home(hash);; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.head == kEmpty) {
            if (!reusable) {
                reusable = &slot;
                ++used_;
            }
            break;
        }
        // The first cleared slot is remembered, but the probe goes on, since the hash may still
        // lie further along. Reusing it leaves used_ alone, as cleared slots are already counted
        // there.
        if (slot.head == kCleared) {
            if (!reusable)
                reusable = &slot;
        } else if (slot.hash == hash) {
            return slot;
        }
    }
    reusable->hash = hash;
    // kNone equals kEmpty, so the new slot reads as never used until the caller links a cell to
    // it. That must happen before the next probe.
    reusable->head = kNone;
    ++live_;
    return *reusable;
}

void MemberIndex::Rebuild(std::size_t capacity)
{
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    used_ = live_;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.head == kEmpty || slot.head == kCleared)
            continue;
        std::size_t at = Home(slot.hash);
        while (slots_[at].head != kEmpty)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void MemberIndex::Clear(Slot& slot)
{
    // The slot stays counted in used_; only a rebuild makes it empty again.
    slot.head = kCleared;
    --live_;
}

std::uint32_t MemberIndex::Allocate()
{
    // If 64 cells are full and 32 are dead, packing leaves 32 in the same capacity, so the append
    // below needs no growth.
    if (cells_.size() == cells_.capacity() && dead_ * 2 >= cells_.size())
        Pack();
    cells_.emplace_back();
    return static_cast<std::uint32_t>(cells_.size() - 1);
}

void MemberIndex::Pack()
{
    std::vector<Cell> packed;
    packed.reserve(cells_.capacity());
    packed.emplace_back();
    for (Slot& slot : slots_) {
        if (slot.head == kEmpty || slot.head == kCleared)
            continue;
        std::uint32_t previous = kNone;
        for (std::uint32_t cell = slot.head; cell != kNone; cell = cells_[cell].next) {
            const auto at = static_cast<std::uint32_t>(packed.size());
            packed.push_back({cells_[cell].channel, kNone});
            (previous == kNone ? slot.head : packed[previous].next) = at;
            previous = at;
        }
    }
    cells_.swap(packed);
    dead_ = 0;
}

void MemberIndex::Prefetch(std::string_view nick) const
{
    if (!slots_.empty())
        __builtin_prefetch(&slots_[Home(HashOf(nick))]);
}

void MemberIndex::File(const ChannelTarget* channel, std::string_view nick)
{
    Slot& slot = FindOrAdd(HashOf(nick));
    // Allocate may pack the cells and rewrite every head, so slot.head is read only afterwards.
    const std::uint32_t cell = Allocate();
    cells_[cell] = {channel, slot.head};
    slot.head = cell;
}

void MemberIndex::Unfile(const ChannelTarget* channel, std::string_view nick)
{
    Slot* slot = const_cast<Slot*>(Find(HashOf(nick)));
    if (!slot)
        return;
    // Walking by the link rather than the cell lets the head and a later cell be unlinked the same
    // way.
    for (std::uint32_t* link = &slot->head; *link != kNone; link = &cells_[*link].next) {
        const std::uint32_t cell = *link;
        if (cells_[cell].channel == channel) {
            *link = cells_[cell].next;
            Free(cell);
            break;
        }
    }
    if (slot->head == kNone)
        Clear(*slot);
}

std::vector<const ChannelTarget*> MemberIndex::Under(std::string_view nick) const
{
    std::vector<const ChannelTarget*> channels;
    ForEachUnder(nick, [&](const ChannelTarget* channel) { channels.push_back(channel); });
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return channels;
}
