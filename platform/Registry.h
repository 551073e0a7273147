// The user's settings store: keys holding typed values, kept in one file.
//
// A Registry object is one transaction. Reads see the file as it was when the
// object was made, plus the changes still waiting for a commit, plus the
// object's own changes. Commit (run by the destructor too) takes a lock beside
// the file, reads it again, replays the waiting changes and then the object's
// on it in order and replaces it atomically, so two running instances keep
// each other's other keys and the later commit wins a value both changed. An
// object without changes never touches the file.
//
// The lock is waited for a few seconds at most (another instance may hold
// it): then the commit fails with an error report, and the changes wait for
// the next commit of the store, whichever object makes it. Nothing is lost
// while the program runs.
//
// Key paths are "\"-separated ("Software\ZubSoftware\Velko\DCC"), always from
// the root; empty parts are ignored. Key and value names compare
// ASCII-case-insensitively and keep the case they were first written in.
#pragma once

#include "platform/RegistryChange.h"
#include "platform/RegistryMerge.h"
#include "platform/RegistryTree.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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
    // An object over a tree in memory, without a file: what its writes
    // make is read back through Content. Commit only keeps the changes.
    explicit Registry(RegistryTree content);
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
    // they stay pending; the destructor tries once more (not after a lock
    // wait that timed out) and, failing, leaves them waiting for the next
    // commit of the store.
    bool Commit();
    // Leaves the changes waiting and commits them, with whatever else is
    // written meanwhile, at the next pass of the event loop: many small
    // writes of one pass make one commit. At once without an event loop.
    void CommitLater();
    // Drops the pending changes: reads see the file as last read or committed.
    void Discard();

    // Narrows the pending changes to what differs from base, what the caller
    // last read or wrote of this store, and brings base up to date with
    // them. A value written as base holds it, or a key tree deleted and
    // written again as base holds it, is no change: the commit then leaves
    // what another instance changed there meanwhile. In the places named,
    // only the bits and records this side changed go out (RegistryMerge.h).
    void KeepChangesAgainst(RegistryTree& base, const RegistryMergePlaces& places = {});
    // What reads see: the file as read, the waiting changes and this
    // object's own.
    const RegistryTree& Content() const { return view_; }
    const std::filesystem::path& File() const { return file_; }

private:
    using Change = RegistryChange;

    // The changes of failed or later commits, per store file, oldest first.
    static std::map<std::string, std::vector<Change>>& AllWaiting();
    static std::vector<Change>& Waiting(const std::filesystem::path& file);
    // Writes the waiting changes and then `own`; clears what went out.
    static bool CommitLocked(const std::filesystem::path& file, const std::vector<Change>& own,
                             bool& lockTimedOut);
    friend bool CommitWaitingStoreWrites();
    void Log(Change change);
    void LeaveWaiting();
    bool Write(std::string_view name, RegistryValue value);
    const RegistryValue* Find(std::string_view name) const;
    static std::optional<RegistryTree> ReadLocked(const std::filesystem::path& file);
    // The name it was moved to, or none when it could not be moved.
    static std::optional<std::filesystem::path> MoveAsideLocked(const std::filesystem::path& file);
    friend std::optional<std::string> PrepareRegistryStore(const std::filesystem::path& file);

    friend bool DeleteRegistryKeyTree(Registry& registry, std::string_view path);

    std::filesystem::path file_;
    RegistryTree committed_;  // the file as read, plus what this object committed
    RegistryTree view_;       // committed_ plus the pending changes
    std::vector<Change> changes_;
    std::optional<std::string> currentKey_;  // stored path
    bool lockTimedOut_ = false;              // the last commit could not get the lock
    bool inMemory_ = false;
};

// Commits the changes that wait, for every store; true when none is left.
bool CommitWaitingStoreWrites();
// The same as the run's last commit, after the last window is gone: the
// lock is waited for until `by` at the latest when given (what a bounded
// exit leaves), and each failure is told, as changes lost.
bool CommitStoreAtExit(std::optional<std::chrono::steady_clock::time_point> by = std::nullopt);

// Where a commit that fails reports (the program shows an Error line);
// without a reporter it is a warning on the standard error. A failure to
// write, "Cannot save the settings: <reason>", is reported once until a
// commit succeeds again; a lock held by another instance each time.
void SetStoreErrorReporter(std::function<void(const std::string& text)> reporter);

// Start-up care of the store, under its lock: removes the temporary files
// of commits killed midway (no commit runs while the lock is held), and
// sets a damaged store aside at once, byte for byte. A store that exists
// but cannot be read (its mode, its owner) is left as it is and no commit
// of this run writes it, even once it can be read: the settings started
// empty. The notice for the user when it set one aside, the store is a
// folder or cannot be read, else none.
std::optional<std::string> PrepareRegistryStore(const std::filesystem::path& file = RegistryFile());

// How long a commit waits for the lock; 3000 ms unless a test sets it.
void SetStoreLockWait(int milliseconds);

// Deletes the key with every key below it, as one change: the commit removes
// whatever the file holds there by then. Refuses the empty path (the whole
// store). True when the key existed for this object.
bool DeleteRegistryKeyTree(Registry& registry, std::string_view path);

// Test seams: tests run as root, so file permissions cannot make a write fail.
// The n-th typed write from now on fails (1: the next one); 0 disarms.
void FailRegistryWrite(int n);
// The next Commit that has changes fails without touching the file.
void FailNextRegistryCommit();
