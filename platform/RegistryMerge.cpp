/*
 * Reduces a list of changes to the differences it really makes. The list is replayed on a copy of
 * base and the two trees are compared, so a write that is later undone cancels out. Four passes
 * then share the work: single values, subkeys gone from whole keys, record lists, and deleted
 * trees that go out as a unit. Which pass takes a path depends on the deleted trees and whole keys
 * sorted out beforehand.
 */
#include "platform/RegistryMerge.h"

#include "platform/RegistryRecords.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

using Kind = RegistryChange::Kind;
using WholeKey = RegistryMergePlaces::WholeKey;

constexpr std::string_view kCount = "Count";

// The trees the changes delete (and maybe write again), outermost only.
std::vector<std::string> DeletedTrees(const std::vector<RegistryChange>& changes)
{
    // Deleting A\B and then A leaves just A, and so does the reverse order: a tree inside a listed
    // one is skipped, and a new outer tree pushes out the inner ones.
    std::vector<std::string> trees;
    for (const RegistryChange& change : changes) {
        if (change.kind != RegistryChange::Kind::DeleteTree)
            continue;
        if (std::any_of(trees.begin(), trees.end(),
                        [&change](const std::string& top) { return IsKeyWithin(change.path, top); }))
            continue;
        std::erase_if(trees, [&change](const std::string& inner) { return IsKeyWithin(inner, change.path); });
        trees.push_back(change.path);
    }
    return trees;
}

// Whether path is a record's key of the list, or below one.
bool InRecord(std::string_view path, const WholeKey& whole)
{
    if (whole.recordWord.empty() || path.size() <= whole.key.size())
        return false;
    // Expects a path within the list's key. For key "A\L" and path "A\L\Item\X", skipping 3 + 1
    // characters and cutting at the next separator leaves "Item". The root key has no separator to
    // skip.
    std::string_view rest = path.substr(whole.key.empty() ? 0 : whole.key.size() + 1);
    rest = rest.substr(0, rest.find('\\'));
    return IsRecordKeyName(rest, whole.recordWord);
}

// Holds references to both trees and pointers into places, so all of them must outlive it. Run
// moves the result out and is meant for one call.
class Narrowing {
public:
    Narrowing(const RegistryTree& base, const RegistryTree& after, const std::vector<RegistryChange>& changes,
              const RegistryMergePlaces& places)
        : base_(base), after_(after), places_(places), trees_(DeletedTrees(changes))
    {
        // A whole key inside a tree that goes out whole is part of it.
        for (const WholeKey& whole : places.wholeKeys)
            if (!std::any_of(trees_.begin(), trees_.end(), [&whole](const std::string& top) {
                    return IsKeyWithin(whole.key, top) && !EqualsNoCase(whole.key, top);
                }))
                wholeKeys_.push_back(&whole);
        // A deleted tree that is itself a whole key is taken off the list, so it is compared piece
        // by piece instead of going out as one deletion.
        std::erase_if(trees_, [this](const std::string& top) {
            return std::any_of(wholeKeys_.begin(), wholeKeys_.end(),
                               [&top](const WholeKey* whole) { return EqualsNoCase(whole->key, top); });
        });
    }

    std::vector<RegistryChange> Run()
    {
        KeepValues();
        KeepRemovedFromWholeKeys();
        KeepRecordLists();
        KeepWholeTrees();
        return std::move(kept_);
    }

private:
    bool InTree(std::string_view path) const
    {
        return std::any_of(trees_.begin(), trees_.end(),
                           [path](const std::string& top) { return IsKeyWithin(path, top); });
    }

    const WholeKey* WholeKeyOf(std::string_view path) const
    {
        const WholeKey* owner = nullptr;
        // Whole keys may nest, and the deepest wins: with A and A\B, the path A\B\C belongs to
        // A\B. Each candidate contains the path, so the longer key is the deeper one.
        for (const WholeKey* whole : wholeKeys_)
            if (IsKeyWithin(path, whole->key) && (!owner || whole->key.size() > owner->key.size()))
                owner = whole;
        return owner;
    }

    bool IsBitWord(std::string_view path, std::string_view name) const
    {
        return std::any_of(places_.bitWords.begin(), places_.bitWords.end(), [&](const RegistryMergePlaces::BitWord& word) {
            return EqualsNoCase(word.key, path) && EqualsNoCase(word.name, name);
        });
    }

    // Outside deleted trees and records, value by value; a list's Count
    // follows its records.
    void KeepValues()
    {
        for (const auto& [path, values] : after_.AllKeys()) {
            if (InTree(path))
                continue;
            const WholeKey* whole = WholeKeyOf(path);
            if (whole && InRecord(path, *whole))
                continue;
            const bool listKey = whole && !whole->recordWord.empty() && EqualsNoCase(path, whole->key);
            const auto countOfList = [listKey](std::string_view name) { return listKey && EqualsNoCase(name, kCount); };
            const RegistryTree::Values* before = base_.FindValues(path);
            // Recorded separately so that a new key without values is created as well.
            if (!before)
                kept_.push_back({Kind::CreateKey, path, {}, {}});
            for (const auto& [name, value] : values) {
                if (countOfList(name))
                    continue;
                const RegistryValue* old = nullptr;
                if (before) {
                    const auto found = before->find(name);
                    old = found == before->end() ? nullptr : &found->second;
                }
                if (old && SameStoredValue(*old, value))
                    continue;
                // The XOR marks the bits that differ: old 0110 and new 0011 give 0101. On replay
                // the other bits keep what the store holds by then. A word that base lacks or
                // holds as another type is set whole.
                if (old && old->type == RegistryType::Integer && value.type == RegistryType::Integer
                    && IsBitWord(path, name))
                    kept_.push_back({Kind::MergeBits, path, name, value, old->integer ^ value.integer});
                else
                    kept_.push_back({Kind::SetValue, path, name, value});
            }
            // Values base had and this side no longer has; a key that is new has none to delete.
            if (before)
                for (const auto& [name, value] : *before)
                    if (values.find(name) == values.end() && !countOfList(name))
                        kept_.push_back({Kind::DeleteValue, path, name, {}});
        }
    }

    // The subkeys of whole keys that this side left out, outermost only.
    void KeepRemovedFromWholeKeys()
    {
        std::string lastRemoved;
        for (const auto& [path, values] : base_.AllKeys()) {
            const WholeKey* whole = WholeKeyOf(path);
            if (!whole || EqualsNoCase(path, whole->key) || InRecord(path, *whole) || InTree(path)
                || after_.HasKey(path))
                continue;
            // Looking at the last removal alone is enough as long as the tree lists a key's whole
            // subtree directly after it. With A\B removed, A\B\C needs no deletion of its own.
            if (!lastRemoved.empty() && IsKeyWithin(path, lastRemoved))
                continue;
            lastRemoved = path;
            kept_.push_back({Kind::DeleteTree, path, {}, {}});
        }
    }

    void KeepRecordLists()
    {
        for (const WholeKey* whole : wholeKeys_) {
            if (whole->recordWord.empty() || (!base_.HasKey(whole->key) && !after_.HasKey(whole->key)))
                continue;
            // Both versions travel with the change, because the merge at replay needs to tell what
            // this side edited from what the store's list gained or lost meanwhile.
            auto edit = std::make_shared<RecordListEdit>();
            edit->before = ReadStoredRecords(base_, whole->key, whole->recordWord);
            edit->after = ReadStoredRecords(after_, whole->key, whole->recordWord);
            if (SameStoredRecords(edit->before, edit->after))
                continue;
            kept_.push_back({Kind::MergeRecords, whole->key, whole->recordWord, {}, 0, std::move(edit)});
        }
    }

    // A tree that ends otherwise than base holds it goes out whole.
    void KeepWholeTrees()
    {
        for (const std::string& top : trees_) {
            if (after_.SameTree(top, base_))
                continue;
            // The deletion has to come first, since it would wipe keys written before it. It also
            // removes what others added under the tree. When nothing was written again, it is the
            // only change.
            kept_.push_back({Kind::DeleteTree, top, {}, {}});
            for (const auto& [path, values] : after_.AllKeys()) {
                if (!IsKeyWithin(path, top))
                    continue;
                kept_.push_back({Kind::CreateKey, path, {}, {}});
                for (const auto& [name, value] : values)
                    kept_.push_back({Kind::SetValue, path, name, value});
            }
        }
    }

    const RegistryTree& base_;
    const RegistryTree& after_;
    const RegistryMergePlaces& places_;
    std::vector<std::string> trees_;
    std::vector<const WholeKey*> wholeKeys_;
    std::vector<RegistryChange> kept_;
};

}  // namespace

std::vector<RegistryChange> NarrowChangesAgainst(RegistryTree& base, const std::vector<RegistryChange>& changes,
                                                 const RegistryMergePlaces& places)
{
    // Works on a copy, as the comparison needs base in its old state.
    RegistryTree after = base;
    for (const RegistryChange& change : changes)
        ApplyChange(after, change);
    std::vector<RegistryChange> kept = Narrowing(base, after, changes, places).Run();
    // Must wait until the comparison is done, because that reads both trees by reference. Base
    // takes on the result of the full list, including changes that were narrowed away.
    base = std::move(after);
    return kept;
}
