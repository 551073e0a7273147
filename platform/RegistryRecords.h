// A record list in the store: a key with "Count" and one subkey per record,
// named by the list's record word and the record's index ("Filter0",
// "Filter1", ...). Here a record is its subkey's values, and two instances'
// edits of one list merge record by record.
#pragma once

#include "platform/RegistryTree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A corrupt "Count" must not exhaust memory.
inline constexpr std::size_t kMaxStoredRecords = 100000;

using StoredRecord = RegistryTree::Values;
using StoredRecords = std::vector<StoredRecord>;

// "Count" read as signed 32-bit: missing, 0 or negative gives 0; above
// kMaxStoredRecords gives that bound.
std::size_t StoredRecordCount(std::optional<std::uint32_t> count);

// The path of record i below a list key.
std::string RecordKeyPath(std::string_view list, std::string_view recordWord, std::size_t i);

// Whether a subkey name below a list is one a record may have: the word and
// decimal digits. Never for an empty word.
bool IsRecordKeyName(std::string_view name, std::string_view recordWord);

// The records as a load sees them: "Count" of them, a missing subkey giving
// an empty record.
StoredRecords ReadStoredRecords(const RegistryTree& tree, std::string_view list, std::string_view recordWord);

// Replaces the list's "Count" and every record-named subkey with these
// records; its other values and subkeys stay.
void WriteStoredRecords(RegistryTree& tree, std::string_view list, std::string_view recordWord,
                        const StoredRecords& records);

// Whether two stored values read back alike: the same, or two sealed blobs of
// the same secret (sealing again makes other bytes).
bool SameStoredValue(const RegistryValue& a, const RegistryValue& b);
bool SameStoredRecords(const StoredRecords& a, const StoredRecords& b);

// What theirs becomes with mine's edits of base: records added, removed and
// changed on either side are kept, in order; where both changed the same
// records, mine (the later writer) stands there. Records both added at one
// place come once.
StoredRecords MergeStoredRecords(const StoredRecords& base, const StoredRecords& mine, const StoredRecords& theirs);
