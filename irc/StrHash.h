// A chained hash table from text keys to data pointers, keys looked up with
// ASCII case folding. The bucket count is fixed when the table is built.
// No Qt here.
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One entry: its own copy of the key, and data the table does not own.
template <typename Data>
struct ZubStrHashNode {
    std::string key;
    Data* data;
};

template <typename Data>
class ZubStrHash {
public:
    using Node = ZubStrHashNode<Data>;

    // Throws std::runtime_error("Out of mem!") when the buckets cannot be
    // allocated. A count of 0 is taken as 1.
    explicit ZubStrHash(unsigned bucketCount)
        : bucketCount_(bucketCount ? bucketCount : 1)
    {
        try {
            buckets_.resize(bucketCount_);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Out of mem!");
        }
    }

    ZubStrHash(const ZubStrHash&) = delete;
    ZubStrHash& operator=(const ZubStrHash&) = delete;

    // Frees every node; the data they point to is left alone.
    void Clear()
    {
        for (auto& bucket : buckets_)
            bucket.clear();
    }

    // A folding hash of every byte (A-Z lowered); the empty key lands in
    // bucket 0. A plain h * 32 + byte would keep only the last seven bytes
    // in 32 bits, putting every address with a common ending in one chain.
    unsigned Hash(std::string_view key) const
    {
        if (key.empty())
            return 0;
        return static_cast<unsigned>(FoldedHash(key) % bucketCount_);
    }

    const Node* Find(std::string_view key) const
    {
        for (const Node& node : buckets_[Hash(key)])
            if (EqualsNoCase(node.key, key))
                return &node;
        return nullptr;
    }

    // A key already present keeps its first data.
    void Add(std::string_view key, Data* data)
    {
        if (Find(key))
            return;
        buckets_[Hash(key)].push_back(Node{std::string(key), data});
    }

    void Remove(std::string_view key)
    {
        auto& bucket = buckets_[Hash(key)];
        for (auto it = bucket.begin(); it != bucket.end(); ++it) {
            if (EqualsNoCase(it->key, key)) {
                bucket.erase(it);
                return;
            }
        }
    }

    // The data of the key, or nullptr when it is absent.
    Data* Get(std::string_view key) const
    {
        const Node* node = Find(key);
        return node ? node->data : nullptr;
    }

private:
    unsigned bucketCount_;
    std::vector<std::list<Node>> buckets_;
};
