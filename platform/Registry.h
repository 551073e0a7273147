// The user's settings store: keys holding typed values, kept in one file.
//
// A Registry object is one transaction. Reads see the file as it was when the
// object was made, plus the object's own changes. Commit (run by the
// destructor too) takes a lock beside the file, reads it again, replays the
// object's changes on it in order and replaces it atomically, so two running
// instances keep each other's other keys and the later commit wins a value
// both changed. An object without changes never touches the file.
//
// Key paths are "\"-separated ("Software\ZubSoftware\Velko\DCC"), always from
// the root; empty parts are ignored. Key and value names compare
// ASCII-case-insensitively and keep the case they were first written in.
#pragma once

#include "platform/RegistryTree.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The store file in the config folder.
std::filesystem::path RegistryFile();

class Registry {
public:
    Registry();  // the store in the config folder
    explicit Registry(std::filesystem::path file);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Makes the key the current one, creating it and its parents when asked.
    // When it fails no key is current, so later writes fail too.
    bool OpenKey(std::string_view path, bool canCreate);
    void CloseKey();
    bool KeyExists(std::string_view path) const;

    // The current key's subkeys and values, in their stored case.
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;

    // Reads of the current key. A value of another type reads as missing.
    RegistryType GetDataType(std::string_view name) const;
    std::optional<std::uint32_t> ReadInteger(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<std::string> ReadBinary(std::string_view name) const;

    // Writes into the current key; false when no key is open (or a test
    // made the write fail). A write replaces a value of any type.
    bool WriteInteger(std::string_view name, std::uint32_t value);
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteBinary(std::string_view name, std::string_view bytes);
    // False when the current key has no such value.
    bool DeleteValue(std::string_view name);

    // True when the changes are in the file (or there were none). On failure
    // they stay pending and the destructor tries once more.
    bool Commit();
    // Drops the pending changes: reads see the file as last read or committed.
    void Discard();

private:
    struct Change {
        enum class Kind { CreateKey, SetValue, DeleteValue, DeleteTree };
        Kind kind;
        std::string path;
        std::string name;
        RegistryValue value;
    };

    static void Apply(RegistryTree& tree, const Change& change);
    void Log(Change change);
    bool Write(std::string_view name, RegistryValue value);
    const RegistryValue* Find(std::string_view name) const;
    std::optional<RegistryTree> ReadLocked() const;
    bool MoveAsideLocked() const;

    friend bool DeleteRegistryKeyTree(Registry& registry, std::string_view path);

    std::filesystem::path file_;
    RegistryTree committed_;  // the file as read, plus what this object committed
    RegistryTree view_;       // committed_ plus the pending changes
    std::vector<Change> changes_;
    std::optional<std::string> currentKey_;  // stored path
};

// Deletes the key with every key below it, as one change: the commit removes
// whatever the file holds there by then. Refuses the empty path (the whole
// store). True when the key existed for this object.
bool DeleteRegistryKeyTree(Registry& registry, std::string_view path);

// Test seams: tests run as root, so file permissions cannot make a write fail.
// The n-th typed write from now on fails (1: the next one); 0 disarms.
void FailRegistryWrite(int n);
// The next Commit that has changes fails without touching the file.
void FailNextRegistryCommit();
