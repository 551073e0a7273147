// The shape every user list shares: an ordered list of owned records, kept in
// the store as a record list (platform/RegistryRecords.h): "Count" and one
// subkey per record, named by the record's word and its index ("Filter0",
// "Filter1", ...).
//
// LoadRecordList and SaveRecordList run a list key's steps, LoadRecordValues
// and SaveRecordValues a record subkey's; every list uses them.
#pragma once

#include "platform/Registry.h"
#include "platform/RegistryRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// "Count" of the current key (StoredRecordCount).
inline std::size_t ReadRecordCount(const Registry& registry)
{
    return StoredRecordCount(registry.ReadInteger("Count"));
}

// Guarded reads of the current key: a missing value, or one of another type,
// keeps the field. Integer fields narrower than 32 bits keep the low bits.
template <typename Field>
void ReadIntegerInto(const Registry& registry, std::string_view name, Field& field)
{
    if (const auto value = registry.ReadInteger(name))
        field = static_cast<Field>(*value);
}

// Any nonzero integer is true.
inline void ReadBoolInto(const Registry& registry, std::string_view name, bool& field)
{
    if (const auto value = registry.ReadInteger(name))
        field = *value != 0;
}

// A missing string, or a value of another type, reads as empty.
inline std::string ReadTextValue(const Registry& registry, std::string_view name)
{
    return registry.ReadString(name).value_or("");
}

struct NoListValues {
    void operator()(Registry&) const {}
};

// The record steps of a load: when the subkey exists, runs read(registry)
// with it current, then closes it; otherwise the record keeps its values.
template <typename Read>
void LoadRecordValues(Registry& registry, std::string_view subkey, Read&& read)
{
    if (!registry.OpenKey(subkey, false))
        return;
    read(registry);
    registry.CloseKey();
}

// The record steps of a save: opens the subkey, creating it, and runs
// write(registry), which stops at its first failed write; closes the key.
template <typename Write>
void SaveRecordValues(Registry& registry, std::string_view subkey, Write&& write)
{
    if (!registry.OpenKey(subkey, true))
        return;
    write(registry);
    registry.CloseKey();
}

// The list steps of a load. A missing key returns false and changes nothing.
// Otherwise reads "Count" (ReadRecordCount), then runs readListValues with
// the key current, closes it, and appends count records through list.Add,
// each made with its defaults and loaded from its subkey; a missing subkey
// still appends a record.
template <typename T, typename List, typename ReadListValues = NoListValues>
bool LoadRecordList(Registry& registry, std::string_view key, List& list, ReadListValues&& readListValues = {})
{
    if (!registry.OpenKey(key, false))
        return false;
    const std::size_t count = ReadRecordCount(registry);
    readListValues(registry);
    registry.CloseKey();
    list.Reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<T>();
        record->Load(registry, RecordKeyPath(key, T::kRecordWord, i));
        list.Add(std::move(record));
    }
    return true;
}

// The list steps of a save. Writes nothing when the key cannot be opened.
// Writes "Count", and only when that succeeded runs writeListValues; closes
// the key and saves every record to its subkey. Stale subkeys are the
// caller's to delete beforehand.
template <typename T, typename List, typename WriteListValues = NoListValues>
void SaveRecordList(Registry& registry, std::string_view key, const List& list,
                    WriteListValues&& writeListValues = {})
{
    if (!registry.OpenKey(key, true))
        return;
    if (registry.WriteInteger("Count", static_cast<std::uint32_t>(list.Count())))
        writeListValues(registry);
    registry.CloseKey();
    for (std::size_t i = 0; i < list.Count(); ++i)
        list.Get(i)->Save(registry, RecordKeyPath(key, T::kRecordWord, i));
}

// T is copyable, default-constructible with its defaults, and has
// Load(Registry&, subkey), Save(Registry&, subkey) const and a static
// constexpr std::string_view kRecordWord.
template <typename T>
class RecordList {
public:
    using Record = T;

    std::size_t Count() const { return records_.size(); }
    // Null when i is not below the count.
    T* Get(std::size_t i) { return i < records_.size() ? records_[i].get() : nullptr; }
    const T* Get(std::size_t i) const { return i < records_.size() ? records_[i].get() : nullptr; }
    void Add(std::unique_ptr<T> record) { records_.push_back(std::move(record)); }
    void Clear() { records_.clear(); }
    // Room for that many more records.
    void Reserve(std::size_t more) { records_.reserve(records_.size() + more); }
    // Clear, then a copy of each of other's records, in order.
    void Assign(const RecordList& other)
    {
        if (&other == this)
            return;
        Clear();
        records_.reserve(other.records_.size());
        for (const auto& record : other.records_)
            records_.push_back(std::make_unique<T>(*record));
    }

    // Appends the stored records (LoadRecordList); false when the key is
    // missing.
    bool Load(Registry& registry, std::string_view key) { return LoadRecordList<T>(registry, key, *this); }
    void Save(Registry& registry, std::string_view key) const { SaveRecordList<T>(registry, key, *this); }

private:
    std::vector<std::unique_ptr<T>> records_;
};
