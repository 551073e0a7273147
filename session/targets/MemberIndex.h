// The channel windows by member nick, for the handlers that must reach
// every channel a user is in (QUIT, NICK). A nick is filed under its folded
// hash alone, so a look-up may also name a channel that lists another nick
// of the same hash: the caller asks the channel itself. Entries are plain
// pointers: a window unfiles its members before it goes, and one that went
// without doing so may still be named.
//
// One flat table of hashes, each with a chain of cells in one pool: filing
// touches one slot and appends one cell, so a burst of names stays cheap.
// Unfiled cells are left dead until the pool is full and half dead; then
// the live ones are packed, chain by chain, in place of growing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ChannelTarget;

class MemberIndex {
public:
    void File(const ChannelTarget* channel, std::string_view nick);
    // Starts loading where the nick would be filed, so that a run of filings
    // (a names reply) waits for memory once rather than once per nick.
    void Prefetch(std::string_view nick) const;
    // One filing of the nick in the channel goes.
    void Unfile(const ChannelTarget* channel, std::string_view nick);
    // The channels filed under the nick's hash, each once, in no order.
    std::vector<const ChannelTarget*> Under(std::string_view nick) const;
    // Each filing under the nick's hash: a channel filed twice is visited twice.
    template <typename Visit>
    void ForEachUnder(std::string_view nick, Visit visit) const
    {
        if (const Slot* slot = Find(HashOf(nick)))
            for (std::uint32_t cell = slot->head; cell != kNone; cell = cells_[cell].next)
                visit(cells_[cell].channel);
    }
    // Drops every filing of the channels that keep says no to.
    template <typename Keep>
    void DropUnless(Keep keep)
    {
        for (Slot& slot : slots_) {
            if (slot.head == kEmpty || slot.head == kCleared)
                continue;
            for (std::uint32_t* link = &slot.head; *link != kNone;) {
                const std::uint32_t cell = *link;
                if (keep(cells_[cell].channel)) {
                    link = &cells_[cell].next;
                } else {
                    *link = cells_[cell].next;
                    Free(cell);
                }
            }
            if (slot.head == kNone)
                Clear(slot);
        }
    }
private:
    // A slot's head: a cell, or one of these.
    static constexpr std::uint32_t kEmpty = 0;               // never used since the last rebuild
    static constexpr std::uint32_t kCleared = 0xFFFFFFFFu;   // its chain emptied
    static constexpr std::uint32_t kNone = 0;                // a chain's end; cell 0 is never used

    // A 32-bit hash is enough: a clash only names one channel too many.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t head = kEmpty;
    };
    struct Cell {
        const ChannelTarget* channel = nullptr;
        std::uint32_t next = kNone;
    };

    // The slot holding the hash; null when there is none.
    const Slot* Find(std::uint32_t hash) const;
    Slot& FindOrAdd(std::uint32_t hash);
    std::size_t Home(std::uint32_t hash) const;
    void Rebuild(std::size_t capacity);
    void Clear(Slot& slot);
    std::uint32_t Allocate();
    void Free(std::uint32_t) { ++dead_; }
    void Pack();

    static std::uint32_t HashOf(std::string_view nick);

    std::vector<Slot> slots_;  // a power of two, or none
    std::size_t used_ = 0;     // slots not empty: holding a chain or cleared
    std::size_t live_ = 0;     // slots holding a chain
    std::vector<Cell> cells_{1};
    std::size_t dead_ = 0;
};
