// Narrowing a transaction's changes against what it last read: what goes out
// must leave another instance's changes alone wherever this one changed
// nothing, and must still carry every real change.
#include "platform/RegistryMerge.h"
#include "platform/RegistryRecords.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kind = RegistryChange::Kind;

RegistryChange Set(const char* path, const char* name, std::uint32_t value)
{
    return {Kind::SetValue, path, name, RegistryValue::Integer(value)};
}

RegistryChange DeleteTree(const char* path)
{
    return {Kind::DeleteTree, path, {}, {}};
}

// Gives nullopt for a missing key as well as for a missing value, so the tables can state that
// something must be gone.
std::optional<std::uint32_t> Integer(const RegistryTree& tree, const char* path, const char* name)
{
    const RegistryTree::Values* values = tree.FindValues(path);
    if (!values)
        return std::nullopt;
    const auto found = values->find(name);
    return found == values->end() ? std::nullopt : std::optional(found->second.integer);
}

}  // namespace

TEST(RegistryMerge, OnlyRealChangesReachAStoreAnotherInstanceChanged)
{
    struct Case {
        const char* what;
        std::vector<RegistryChange> changes;
        // What the store must hold at the end. The two "theirs" values were added by the other
        // instance, and nullopt means the value must be missing.
        std::optional<std::uint32_t> x, y, theirsInA, theirsInB;
    };
    // The base has x = 1 in A and y = 2 in A\B. A tree deleted and written back unchanged must
    // send nothing out, so both 9s stay. If y comes back as 3, the deletion is real and takes the
    // other instance's value in A\B with it, while the one in A, outside that tree, stays.
    const Case cases[] = {
        {"a value written as it was", {Set("A", "x", 1)}, 1, 2, 9, 9},
        {"a value changed", {Set("A", "x", 5)}, 5, 2, 9, 9},
        {"a value deleted", {{Kind::DeleteValue, "A", "x", {}}}, std::nullopt, 2, 9, 9},
        {"a tree written back as it was", {DeleteTree("A\\B"), Set("A\\B", "y", 2)}, 1, 2, 9, 9},
        {"a tree written back otherwise", {DeleteTree("A\\B"), Set("A\\B", "y", 3)}, 1, 3, 9, std::nullopt},
        {"a tree deleted inside one deleted later, both written back as they were",
         {DeleteTree("A\\B"), DeleteTree("A"), Set("A", "x", 1), Set("A\\B", "y", 2)}, 1, 2, 9, 9},
        {"a tree deleted inside one deleted later, the outer one left empty",
         {DeleteTree("A\\B"), DeleteTree("A")}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryTree base;
        base.SetValue("A", "x", RegistryValue::Integer(1));
        base.SetValue("A\\B", "y", RegistryValue::Integer(2));
        // Built by applying all changes one by one, as the measure for what narrowing must make of
        // base.
        RegistryTree expectedBase = base;
        for (const RegistryChange& change : c.changes)
            ApplyChange(expectedBase, change);
        // What the other instance committed meanwhile.
        RegistryTree store = base;
        store.SetValue("A", "theirs", RegistryValue::Integer(9));
        store.SetValue("A\\B", "theirs", RegistryValue::Integer(9));

        // This changes base, so the store had to be copied from it earlier. Base has to take in
        // every change, even one that is not sent out, since it stands for what this instance now
        // holds.
        const std::vector<RegistryChange> narrowed = NarrowChangesAgainst(base, c.changes);
        EXPECT_EQ(base, expectedBase) << "base becomes what the changes make of it";
        for (const RegistryChange& change : narrowed)
            ApplyChange(store, change);
        EXPECT_EQ(Integer(store, "A", "x"), c.x);
        EXPECT_EQ(Integer(store, "A\\B", "y"), c.y);
        EXPECT_EQ(Integer(store, "A", "theirs"), c.theirsInA);
        EXPECT_EQ(Integer(store, "A\\B", "theirs"), c.theirsInB);
    }
}

namespace {

// One letter a record: "abc" is three records, each a value "v" of its letter.
StoredRecords Records(std::string_view letters)
{
    StoredRecords records;
    for (const char letter : letters)
        records.push_back({{"v", RegistryValue::String(std::string(1, letter))}});
    return records;
}

std::string Letters(const StoredRecords& records)
{
    std::string letters;
    for (const StoredRecord& record : records)
        letters += record.at("v").bytes;
    return letters;
}

}  // namespace

TEST(RegistryMerge, RecordListsMergeRecordByRecord)
{
    struct Case {
        const char* what;
        const char* base;
        const char* mine;
        const char* theirs;
        const char* merged;
    };
    // Where both sides touched the same record, mine wins. Added records keep their place beside
    // their neighbours: "aMc" with "aTbc" gives "aTMc", but with "abTc" it gives "aMTc". At the
    // same place theirs come first, so "abcm" and "abct" give "abctm", and a record that both
    // added appears once. A move counts as a removal and an addition: "bca" with "abcT" keeps b, c
    // and T and then adds a, giving "bcTa".
    const Case cases[] = {
        {"no change", "abc", "abc", "abc", "abc"},
        {"theirs only", "abc", "abc", "aXbc", "aXbc"},
        {"mine only", "abc", "ac", "abc", "ac"},
        {"both appended", "abc", "abcm", "abct", "abctm"},
        {"both appended the same", "abc", "abcx", "abcx", "abcx"},
        {"both appended, one record alike", "abc", "abcxm", "abcx", "abcxm"},
        {"added at different places", "abc", "mabc", "abct", "mabct"},
        {"one removed, the other added", "abc", "ac", "abct", "act"},
        {"different records removed", "abcd", "acd", "abd", "ad"},
        {"the same record removed", "abc", "ac", "ac", "ac"},
        {"different records changed", "abc", "Abc", "abC", "AbC"},
        {"the same record changed: mine, the later, stands", "abc", "aMc", "aTc", "aMc"},
        {"mine removed what theirs changed", "abc", "ac", "aTc", "ac"},
        {"mine changed what theirs removed", "abc", "aMc", "ac", "aMc"},
        {"theirs added before the record mine changed", "abc", "aMc", "aTbc", "aTMc"},
        {"theirs added after the record mine changed", "abc", "aMc", "abTc", "aMTc"},
        {"mine moved a record, theirs appended", "abc", "bca", "abcT", "bcTa"},
        {"theirs emptied the list, mine appended", "abc", "abcm", "", "m"},
        {"both started from nothing", "", "m", "t", "tm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Letters(MergeStoredRecords(Records(c.base), Records(c.mine), Records(c.theirs))), c.merged)
            << c.what;
}

// Through the narrowing: a list deleted and written again whole by one side
// and a flag word it rewrote go out as the records and bits it changed.
TEST(RegistryMerge, WholeListsAndFlagWordsCarryOnlyWhatChanged)
{
    // Names what is merged in parts: the Flags value of A bit by bit, and the Item records under
    // A\List one by one.
    const RegistryMergePlaces places{{{"A", "Flags"}}, {{"A\\List", "Item"}}};
    const auto list = [](RegistryTree& tree, std::string_view letters) {
        WriteStoredRecords(tree, "A\\List", "Item", Records(letters));
    };
    RegistryTree base;
    base.SetValue("A", "Flags", RegistryValue::Integer(0b0011));
    list(base, "abc");
    base.SetValue("A\\List", "Enabled", RegistryValue::Integer(1));
    base.SetValue("A\\List\\Stale", "x", RegistryValue::Integer(1));

    // This side: bit 1 off and bit 2 on, record b changed, the list written whole.
    std::vector<RegistryChange> changes = {Set("A", "Flags", 0b0101), DeleteTree("A\\List")};
    // A scratch tree that turns the list into its stored values. The loop below makes each of them
    // a SetValue change, which together with the DeleteTree above forms a rewrite of the whole
    // list.
    RegistryTree mine;
    list(mine, "aBc");
    mine.SetValue("A\\List", "Enabled", RegistryValue::Integer(1));
    for (const auto& [path, values] : mine.AllKeys())
        for (const auto& [name, value] : values)
            changes.push_back({Kind::SetValue, path, name, value});

    // The other side meanwhile: bit 3 on, bit 1 off as well, a record added.
    RegistryTree store = base;
    store.SetValue("A", "Flags", RegistryValue::Integer(0b1001));
    list(store, "abcd");

    for (const RegistryChange& change : NarrowChangesAgainst(base, changes, places))
        ApplyChange(store, change);
    // The other side left 1001. Setting bit 2 and clearing bit 1, which is already off, gives
    // 1101; writing this side's word as a whole would have lost bit 3.
    EXPECT_EQ(Integer(store, "A", "Flags"), 0b1101u);
    // B is this side's change to the second record, and d is the record added by the other side.
    EXPECT_EQ(Letters(ReadStoredRecords(store, "A\\List", "Item")), "aBcd");
    // Count has to follow the merged list of four records, not the three that this side wrote.
    EXPECT_EQ(Integer(store, "A\\List", "Count"), 4u);
    EXPECT_EQ(Integer(store, "A\\List", "Enabled"), 1u);
    EXPECT_FALSE(store.HasKey("A\\List\\Stale")) << "what this side left out of the list goes";
    // Records are numbered from 0, so four of them end at Item3 and an Item4 would be a leftover.
    EXPECT_FALSE(store.HasKey("A\\List\\Item4"));
}
