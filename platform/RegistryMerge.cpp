#include "platform/RegistryMerge.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// The trees the changes delete (and maybe write again), outermost only.
std::vector<std::string> DeletedTrees(const std::vector<RegistryChange>& changes)
{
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

}  // namespace

std::vector<RegistryChange> NarrowChangesAgainst(RegistryTree& base, const std::vector<RegistryChange>& changes)
{
    using Kind = RegistryChange::Kind;
    RegistryTree after = base;
    for (const RegistryChange& change : changes)
        ApplyChange(after, change);
    const std::vector<std::string> trees = DeletedTrees(changes);
    const auto inTree = [&trees](std::string_view path) {
        return std::any_of(trees.begin(), trees.end(), [path](const std::string& top) { return IsKeyWithin(path, top); });
    };

    std::vector<RegistryChange> kept;
    // Outside those trees, value by value.
    for (const auto& [path, values] : after.AllKeys()) {
        if (inTree(path))
            continue;
        const RegistryTree::Values* before = base.FindValues(path);
        if (!before)
            kept.push_back({Kind::CreateKey, path, {}, {}});
        for (const auto& [name, value] : values) {
            if (before) {
                const auto old = before->find(name);
                if (old != before->end() && old->second == value)
                    continue;
            }
            kept.push_back({Kind::SetValue, path, name, value});
        }
        if (before)
            for (const auto& [name, value] : *before)
                if (values.find(name) == values.end())
                    kept.push_back({Kind::DeleteValue, path, name, {}});
    }
    // A tree that ends otherwise than base holds it goes out whole.
    for (const std::string& top : trees) {
        if (after.SameTree(top, base))
            continue;
        kept.push_back({Kind::DeleteTree, top, {}, {}});
        for (const auto& [path, values] : after.AllKeys()) {
            if (!IsKeyWithin(path, top))
                continue;
            kept.push_back({Kind::CreateKey, path, {}, {}});
            for (const auto& [name, value] : values)
                kept.push_back({Kind::SetValue, path, name, value});
        }
    }
    base = std::move(after);
    return kept;
}
