/*
 * Stores an ordered sequence as a list of small vectors, with each block's last key copied into a
 * parallel vector that must change in step with the blocks. A position is first turned into a
 * block and an offset; edits then split a block that has grown too full or join one that has
 * shrunk. No block may stay empty, because its last key is read from its back.
 */
#include "session/channel/MemberRows.h"

#include <cassert>

namespace {

// A block made whole or split leaves room for a quarter more.
constexpr std::size_t kFilledSize = MemberRows::kBlockSize * 3 / 4;
// A block this small takes in a neighbour that fits.
constexpr std::size_t kSmallSize = MemberRows::kBlockSize / 4;

}  // namespace

std::pair<std::size_t, std::size_t> MemberRows::Locate(std::size_t index) const
{
    assert(index <= size_ && !blocks_.empty());
    std::size_t b = 0;
    // The last block is not walked past, so Size() lands at its end. With blocks of 96 and 40,
    // index 96 gives block 1, offset 0, and index 136 gives block 1, offset 40.
    while (b + 1 < blocks_.size() && index >= blocks_[b].size()) {
        index -= blocks_[b].size();
        ++b;
    }
    return {b, index};
}

const MemberRows::Entry& MemberRows::operator[](std::size_t index) const
{
    assert(index < size_);
    const auto [b, at] = Locate(index);
    return blocks_[b][at];
}

void MemberRows::SetKey(std::size_t index, SortKey key)
{
    assert(index < size_);
    const auto [b, at] = Locate(index);
    // Only the key changes: if it no longer fits its neighbours, the caller has to move the entry.
    blocks_[b][at].key = key;
    NoteLastKey(b);
}

void MemberRows::Insert(std::size_t index, const Entry& entry)
{
    assert(index <= size_);
    if (blocks_.empty()) {
        blocks_.emplace_back();
        lastKeys_.emplace_back();
    }
    const auto [b, at] = Locate(index);
    Block& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(at), entry);
    ++size_;
    if (block.size() > kBlockSize) {
        // Of 129 entries, 64 stay and 65 move on. The insert into blocks_ can invalidate the block
        // reference, so the halving is finished first.
        Block second(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
        block.resize(block.size() / 2);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(second));
        lastKeys_.insert(lastKeys_.begin() + static_cast<std::ptrdiff_t>(b + 1), 0);
        NoteLastKey(b + 1);
    }
    NoteLastKey(b);
}

void MemberRows::Erase(std::size_t index)
{
    assert(index < size_);
    const auto [b, at] = Locate(index);
    Block& block = blocks_[b];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(at));
    --size_;
    const auto drop = [&](std::size_t which) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(which));
        lastKeys_.erase(lastKeys_.begin() + static_cast<std::ptrdiff_t>(which));
    };
    if (block.empty()) {
        drop(b);
        return;
    }
    NoteLastKey(b);
    // Joining stops at 96 entries, not 128, so that a joined block does not soon split again: 31
    // and 65 join, 31 and 66 stay apart.
    if (block.size() >= kSmallSize)
        return;
    // A small block joins a neighbour it fits beside, so blocks stay few.
    if (b + 1 < blocks_.size() && block.size() + blocks_[b + 1].size() <= kFilledSize) {
        block.insert(block.end(), blocks_[b + 1].begin(), blocks_[b + 1].end());
        drop(b + 1);
        NoteLastKey(b);
    } else if (b > 0 && blocks_[b - 1].size() + block.size() <= kFilledSize) {
        blocks_[b - 1].insert(blocks_[b - 1].end(), block.begin(), block.end());
        drop(b);
        NoteLastKey(b - 1);
    }
}

void MemberRows::Assign(const std::vector<Entry>& entries)
{
    Clear();
    for (std::size_t from = 0; from < entries.size(); from += kFilledSize) {
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(from);
        blocks_.emplace_back(first, first + static_cast<std::ptrdiff_t>(std::min(kFilledSize, entries.size() - from)));
        lastKeys_.push_back(blocks_.back().back().key);
    }
    size_ = entries.size();
}

void MemberRows::Clear()
{
    blocks_.clear();
    lastKeys_.clear();
    size_ = 0;
}
