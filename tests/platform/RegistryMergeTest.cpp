// Narrowing a transaction's changes against what it last read: what goes out
// must leave another instance's changes alone wherever this one changed
// nothing, and must still carry every real change.
#include "platform/RegistryMerge.h"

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
        std::optional<std::uint32_t> x, y, theirsInA, theirsInB;
    };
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
        RegistryTree expectedBase = base;
        for (const RegistryChange& change : c.changes)
            ApplyChange(expectedBase, change);
        // What the other instance committed meanwhile.
        RegistryTree store = base;
        store.SetValue("A", "theirs", RegistryValue::Integer(9));
        store.SetValue("A\\B", "theirs", RegistryValue::Integer(9));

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
