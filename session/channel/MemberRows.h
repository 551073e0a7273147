// The rows of a nick list: its members in display order, each with its
// sort key, held in blocks of at most kBlockSize entries. An insert or a
// removal moves the entries of one block, not of the whole list; an index
// is found by walking the block sizes, and a key by the last keys of the
// blocks, held together.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class TUser;

class MemberRows {
public:
    using SortKey = std::uint64_t;
    struct Entry {
        SortKey key = 0;
        TUser* user = nullptr;
    };

    static constexpr std::size_t kBlockSize = 128;

    std::size_t Size() const { return size_; }
    const Entry& operator[](std::size_t index) const;
    void SetKey(std::size_t index, SortKey key);

    // Index may be Size().
    void Insert(std::size_t index, const Entry& entry);
    void Erase(std::size_t index);
    // These rows, in this order, in place of the current ones.
    void Assign(const std::vector<Entry>& entries);
    void Clear();
    // Each entry in order.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (const Block& block : blocks_)
            for (const Entry& entry : block)
                visit(entry);
    }

    // The first index in [first, last) whose entry does not go before one
    // of that key, the entries being in key order: an entry of a smaller key
    // goes before, and one of the same key when tieBefore(entry) says so.
    template <typename TieBefore>
    std::size_t LowerBound(std::size_t first, std::size_t last, SortKey key, TieBefore tieBefore) const
    {
        const auto goesBefore = [&](const Entry& entry) {
            return entry.key < key || (entry.key == key && tieBefore(entry));
        };
        std::size_t start = 0;
        for (std::size_t b = 0; b < blocks_.size() && start < last; ++b) {
            const Block& block = blocks_[b];
            const std::size_t end = start + block.size();
            // A block whose last key is smaller is passed over unread.
            if (end > first && (lastKeys_[b] >= key || end > last)) {
                const std::size_t from = std::max(first, start) - start;
                const std::size_t to = std::min(last, end) - start;
                if (!goesBefore(block[to - 1])) {
                    const auto at = std::partition_point(block.begin() + static_cast<std::ptrdiff_t>(from),
                                                         block.begin() + static_cast<std::ptrdiff_t>(to), goesBefore);
                    return start + static_cast<std::size_t>(at - block.begin());
                }
            }
            start = end;
        }
        return last;
    }

private:
    using Block = std::vector<Entry>;

    // The block holding the index and the index within it; for Size(), the
    // last block and its size.
    std::pair<std::size_t, std::size_t> Locate(std::size_t index) const;

    // The block's last key, after a change to it.
    void NoteLastKey(std::size_t b) { lastKeys_[b] = blocks_[b].back().key; }

    std::vector<Block> blocks_;  // none empty
    std::vector<SortKey> lastKeys_;  // of each block
    std::size_t size_ = 0;
};
