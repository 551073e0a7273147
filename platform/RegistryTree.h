// The content of the store: keys addressed by "\"-separated paths, each with
// typed values. Key and value names compare ASCII-case-insensitively and keep
// the case they were first written in. No Qt here: the fuzz targets compile
// this file directly.
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class RegistryType { Missing, Integer, String, Binary };

struct RegistryValue {
    RegistryType type = RegistryType::Missing;
    std::uint32_t integer = 0;
    std::string bytes;  // String and Binary

    static RegistryValue Integer(std::uint32_t value) { return {RegistryType::Integer, value, {}}; }
    static RegistryValue String(std::string_view text) { return {RegistryType::String, 0, std::string(text)}; }
    static RegistryValue Binary(std::string_view data) { return {RegistryType::Binary, 0, std::string(data)}; }

    bool operator==(const RegistryValue&) const = default;
};

// A key path with empty parts dropped: "\A\\B\" gives "A\B"; the root is "".
std::string NormalKeyPath(std::string_view path);
// Whether the normal path names the key top or a key below it.
bool IsKeyWithin(std::string_view path, std::string_view top);

class RegistryTree {
public:
    using Values = std::map<std::string, RegistryValue, NoCaseLess>;
    // Every key by its stored path; a key's parents are always present, and
    // so is the root "".
    using Keys = std::map<std::string, Values, NoCaseLess>;

    RegistryTree();

    // Paths below are normal paths (NormalKeyPath).
    bool HasKey(std::string_view path) const;
    // The key's stored path, made with its missing parents when absent.
    const std::string& CreateKey(std::string_view path);
    // The stored path of an existing key, or nullptr.
    const std::string* StoredPath(std::string_view path) const;
    const Values* FindValues(std::string_view path) const;
    std::vector<std::string> SubkeyNames(std::string_view path) const;

    // Creates the key when absent.
    void SetValue(std::string_view path, std::string_view name, RegistryValue value);
    // False when there was no such value.
    bool DeleteValue(std::string_view path, std::string_view name);
    // Removes the key and everything below it; false when it was absent.
    // The root is never removed.
    bool DeleteTree(std::string_view path);

    // Whether the key at path, with everything below it, is alike in both
    // trees; a key absent from both is alike.
    bool SameTree(std::string_view path, const RegistryTree& other) const;

    const Keys& AllKeys() const { return keys_; }
    bool operator==(const RegistryTree&) const = default;

private:
    Keys keys_;
};
