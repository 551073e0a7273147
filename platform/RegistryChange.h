// One change a registry transaction makes to the store's tree.
#pragma once

#include "platform/RegistryRecords.h"
#include "platform/RegistryTree.h"

#include <cstdint>
#include <memory>
#include <string>

// A record list as one side found it and left it.
struct RecordListEdit {
    StoredRecords before;
    StoredRecords after;
};

struct RegistryChange {
    // MergeBits sets the bits of an integer this side changed and keeps the
    // others; MergeRecords brings this side's edit of a record list into
    // whatever the list holds by then.
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteTree, MergeBits, MergeRecords };
    Kind kind;
    std::string path;
    std::string name;  // MergeRecords: the list's record word
    RegistryValue value;
    std::uint32_t bits = 0;  // MergeBits: the bits taken from value
    std::shared_ptr<const RecordListEdit> records = nullptr;  // MergeRecords
};

void ApplyChange(RegistryTree& tree, const RegistryChange& change);
