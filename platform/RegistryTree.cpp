/*
 * Keeps all keys in one flat map, sorted without regard to case, under their full paths. There are
 * no links between parent and child: whatever lies below a key is found by scanning from its path
 * plus a backslash while that prefix lasts. CreateKey makes every missing parent and DeleteTree
 * takes the whole subtree, which keeps each key's parents present.
 */
#include "platform/RegistryTree.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The closing backslash keeps "AB" out of the keys below "A". The root's prefix is empty and so
// matches every key, the root included.
std::string ChildPrefix(std::string_view path)
{
    return path.empty() ? std::string() : std::string(path) + '\\';
}

}  // namespace

std::string NormalKeyPath(std::string_view path)
{
    std::string normal;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        if (!part.empty()) {
            if (!normal.empty())
                normal += '\\';
            normal += part;
        }
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    }
    return normal;
}

bool IsKeyWithin(std::string_view path, std::string_view top)
{
    if (top.empty())
        return true;
    // The character after top must be a separator, or "AB" would count as within "A".
    return StartsWithNoCase(path, top) && (path.size() == top.size() || path[top.size()] == '\\');
}

RegistryTree::RegistryTree()
{
    // CreateKey starts from this entry without checking for it, so it must exist from the start.
    keys_.emplace(std::string(), Values());
}

bool RegistryTree::HasKey(std::string_view path) const
{
    return keys_.find(path) != keys_.end();
}

const std::string& RegistryTree::CreateKey(std::string_view path)
{
    auto key = keys_.find(std::string_view());
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\\');
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // Builds on the parent's stored spelling: with "Soft" present, "SOFT\New" is stored as
        // "Soft\New".
        const std::string stored = ChildPrefix(key->first) + std::string(part);
        auto child = keys_.find(stored);
        if (child == keys_.end())
            child = keys_.emplace(stored, Values()).first;
        key = child;
    }
    // Refers to the map's own key, so it holds until that key is deleted.
    return key->first;
}

const std::string* RegistryTree::StoredPath(std::string_view path) const
{
    const auto key = keys_.find(path);
    return key == keys_.end() ? nullptr : &key->first;
}

const RegistryTree::Values* RegistryTree::FindValues(std::string_view path) const
{
    const auto key = keys_.find(path);
    return key == keys_.end() ? nullptr : &key->second;
}

std::vector<std::string> RegistryTree::SubkeyNames(std::string_view path) const
{
    std::vector<std::string> names;
    const auto key = keys_.find(path);
    if (key == keys_.end())
        return names;
    const std::string prefix = ChildPrefix(key->first);
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && StartsWithNoCase(it->first, prefix); ++it) {
        const std::string_view rest = std::string_view(it->first).substr(prefix.size());
        // Skips the root itself, which its own empty prefix matches, and keys more than one level
        // down.
        if (!rest.empty() && rest.find('\\') == std::string_view::npos)
            names.emplace_back(rest);
    }
    return names;
}

void RegistryTree::SetValue(std::string_view path, std::string_view name, RegistryValue value)
{
    Values& values = keys_.find(CreateKey(path))->second;
    // Only the value of an existing entry is replaced, so the name keeps its first spelling.
    const auto existing = values.find(name);
    if (existing == values.end())
        values.emplace(std::string(name), std::move(value));
    else
        existing->second = std::move(value);
}

bool RegistryTree::DeleteValue(std::string_view path, std::string_view name)
{
    const auto key = keys_.find(path);
    return key != keys_.end() && key->second.erase(std::string(name)) > 0;
}

bool RegistryTree::DeleteTree(std::string_view path)
{
    const auto key = keys_.find(path);
    if (path.empty() || key == keys_.end())
        return false;
    // Copied before the erase, which destroys the stored path it is made from.
    const std::string prefix = ChildPrefix(key->first);
    // Erased apart from its subkeys because the two need not be neighbours: a key such as "A B"
    // can sort between "A" and "A\C".
    keys_.erase(key);
    auto first = keys_.lower_bound(prefix);
    auto last = first;
    while (last != keys_.end() && StartsWithNoCase(last->first, prefix))
        ++last;
    keys_.erase(first, last);
    return true;
}

bool RegistryTree::SameTree(std::string_view path, const RegistryTree& other) const
{
    // The key itself, then the keys below it, which sort together after
    // their prefix.
    const auto own = keys_.find(path);
    // Looked up in each tree separately, as the two may spell the path in different case.
    const auto theirs = other.keys_.find(path);
    if ((own == keys_.end()) != (theirs == other.keys_.end()))
        return false;
    if (own == keys_.end())
        return true;
    if (own->second != theirs->second)
        return false;
    const std::string prefix = ChildPrefix(path);
    auto a = keys_.lower_bound(prefix);
    auto b = other.keys_.lower_bound(prefix);
    for (;;) {
        const bool aIn = a != keys_.end() && StartsWithNoCase(a->first, prefix);
        const bool bIn = b != other.keys_.end() && StartsWithNoCase(b->first, prefix);
        // When one side runs out first, the other has a key more and the trees differ: {A, A\B}
        // against {A, A\B, A\C} ends here with false.
        if (!aIn || !bIn)
            return aIn == bIn;
        if (!EqualsNoCase(a->first, b->first) || a->second != b->second)
            return false;
        ++a;
        ++b;
    }
}
