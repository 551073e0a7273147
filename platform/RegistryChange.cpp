/*
 * Replays one recorded change on a tree. Four kinds map to a single tree call each, while the two
 * merging kinds first read what the tree holds at that moment and combine it with this side's
 * edit, so their result depends on the tree they meet.
 */
#include "platform/RegistryChange.h"

namespace {

void MergeBits(RegistryTree& tree, const RegistryChange& change)
{
    // Stays the full value when the word is missing or of another type. Otherwise stored 1100,
    // value 0110 and bits 0010 (binary) give 1110: only the masked bit is replaced.
    std::uint32_t word = change.value.integer;
    if (const RegistryTree::Values* values = tree.FindValues(change.path)) {
        const auto found = values->find(change.name);
        if (found != values->end() && found->second.type == RegistryType::Integer)
            word = (found->second.integer & ~change.bits) | (change.value.integer & change.bits);
    }
    tree.SetValue(change.path, change.name, RegistryValue::Integer(word));
}

}  // namespace

void ApplyChange(RegistryTree& tree, const RegistryChange& change)
{
    switch (change.kind) {
    case RegistryChange::Kind::CreateKey:
        tree.CreateKey(change.path);
        break;
    case RegistryChange::Kind::SetValue:
        tree.SetValue(change.path, change.name, change.value);
        break;
    case RegistryChange::Kind::DeleteValue:
        tree.DeleteValue(change.path, change.name);
        break;
    case RegistryChange::Kind::DeleteTree:
        tree.DeleteTree(change.path);
        break;
    case RegistryChange::Kind::MergeBits:
        MergeBits(tree, change);
        break;
    case RegistryChange::Kind::MergeRecords:
        if (change.records)
            WriteStoredRecords(tree, change.path, change.name,
                               MergeStoredRecords(change.records->before, change.records->after,
                                                  ReadStoredRecords(tree, change.path, change.name)));
        break;
    }
}
