// What a transaction's changes come to against what the caller last read or
// wrote of a store, so that a commit leaves alone what another instance
// changed meanwhile.
#pragma once

#include "platform/RegistryChange.h"
#include "platform/RegistryTree.h"

#include <string>
#include <vector>

// Where the caller's changes merge finer than value by value.
struct RegistryMergePlaces {
    // An integer of on/off bits: only the bits this side changed go out.
    struct BitWord {
        std::string key;
        std::string name;
    };
    // A key the caller deletes and writes again whole that still merges
    // value by value, and record by record (RegistryRecords.h) when it has a
    // record word. Its subkeys and values this side left out are deleted.
    struct WholeKey {
        std::string key;
        std::string recordWord;
    };
    std::vector<BitWord> bitWords;
    std::vector<WholeKey> wholeKeys;
};

// The changes, narrowed to what differs from base once they are applied to
// it; base becomes what they make of it. A value written as base holds it,
// or a key tree deleted and written again as base holds it, is no change.
std::vector<RegistryChange> NarrowChangesAgainst(RegistryTree& base, const std::vector<RegistryChange>& changes,
                                                 const RegistryMergePlaces& places = {});
