// What a transaction's changes come to against what the caller last read or
// wrote of a store, so that a commit leaves alone what another instance
// changed meanwhile.
#pragma once

#include "platform/RegistryChange.h"
#include "platform/RegistryTree.h"

#include <vector>

// The changes, narrowed to what differs from base once they are applied to
// it; base becomes what they make of it. A value written as base holds it,
// or a key tree deleted and written again as base holds it, is no change.
std::vector<RegistryChange> NarrowChangesAgainst(RegistryTree& base, const std::vector<RegistryChange>& changes);
