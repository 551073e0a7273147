// The members of a nick list by their ASCII-folded nick: one open-addressed
// table of member pointers, each slot holding the member's hash beside its
// pointer, so that a probe touches a member only when its hash is the one
// looked for. Linear probing; a removal moves the entries after it back, so
// the table never holds dead slots.
//
// A member is filed under its nick as it is when inserted: rename it only
// while it is out of the table.
#pragma once

#include "session/channel/ChannelData.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class NickTable {
public:
    std::size_t Size() const { return size_; }
    TUser* Find(std::string_view nick) const;
    // Starts loading where the nick's probe begins.
    void Prefetch(std::string_view nick) const;
    // The member must not be listed under its nick yet.
    void Insert(TUser& user);
    // Takes the member of that nick out and returns it; null when there is none.
    TUser* Take(std::string_view nick);
    void Clear();

private:
    struct Slot {
        TUser* user = nullptr;  // null: empty
        std::uint32_t hash = 0;
    };

    static std::uint32_t HashOf(std::string_view nick);
    std::size_t Home(std::uint32_t hash) const;
    // The slot holding the nick, or the empty slot where its probe ends.
    std::size_t SlotOf(std::string_view nick, std::uint32_t hash) const;
    void Place(const Slot& slot);
    void Grow();

    std::vector<Slot> slots_;  // a power of two in size, or none
    std::size_t size_ = 0;
    int bits_ = 0;  // log2 of the slot count
};
