// The shape every user list shares: an ordered list of owned records, kept in
// the store as "Count" and one subkey per record, named by the record's word
// and its index ("Filter0", "Filter1", ...).
#pragma once

#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The store path of record i under a list key.
inline std::string RecordKeyPath(std::string_view listKey, std::string_view recordWord, std::size_t i)
{
    std::string path(listKey);
    path += '\\';
    path += recordWord;
    path += std::to_string(i);
    return path;
}

// T is copyable and has Load(Registry&, subkey) and Save(Registry&, subkey),
// and a static constexpr std::string_view kRecordWord.
template <typename T>
class RecordList {
public:
    std::size_t Count() const { return records_.size(); }
    // Null when i is not below the count.
    T* Get(std::size_t i) { return i < records_.size() ? records_[i].get() : nullptr; }
    const T* Get(std::size_t i) const { return i < records_.size() ? records_[i].get() : nullptr; }
    void Add(std::unique_ptr<T> record) { records_.push_back(std::move(record)); }
    void Clear() { records_.clear(); }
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

    // Appends the stored records; a missing key changes nothing, a missing
    // or negative "Count" loads none, a missing record subkey gives a record
    // with its defaults.
    void Load(Registry& registry, std::string_view key)
    {
        if (!registry.OpenKey(key, false))
            return;
        const std::int32_t count = static_cast<std::int32_t>(registry.ReadInteger("Count").value_or(0));
        registry.CloseKey();
        for (std::int32_t i = 0; i < count; ++i) {
            auto record = std::make_unique<T>();
            record->Load(registry, RecordKeyPath(key, T::kRecordWord, static_cast<std::size_t>(i)));
            records_.push_back(std::move(record));
        }
    }

    // Writes "Count" and every record; stale records are the caller's to
    // delete beforehand.
    void Save(Registry& registry, std::string_view key) const
    {
        if (!registry.OpenKey(key, true))
            return;
        registry.WriteInteger("Count", static_cast<std::uint32_t>(records_.size()));
        registry.CloseKey();
        for (std::size_t i = 0; i < records_.size(); ++i)
            records_[i]->Save(registry, RecordKeyPath(key, T::kRecordWord, i));
    }

private:
    std::vector<std::unique_ptr<T>> records_;
};
