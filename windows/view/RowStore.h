// A view's rows, oldest first, in blocks of kBlockRows made once each: a
// flood of rows costs an allocation a block rather than one a row, and a
// row stays where it is while rows come and go at either end.
#pragma once

#include "windows/view/IRCListRow.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <new>
#include <utility>

class RowStore {
public:
    static constexpr std::size_t kBlockRows = 16;

    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    IRCListRow& operator[](std::size_t i) { return *Cell(first_ + i); }
    const IRCListRow& operator[](std::size_t i) const { return *Cell(first_ + i); }
    IRCListRow& front() { return (*this)[0]; }
    const IRCListRow& front() const { return (*this)[0]; }

    template <typename... Args>
    IRCListRow& emplace_back(Args&&... args)
    {
        const std::size_t at = first_ + size_;
        if (at / kBlockRows == blocks_.size())
            blocks_.push_back(std::unique_ptr<Block>(new Block));
        IRCListRow* row = new (Storage(at)) IRCListRow(std::forward<Args>(args)...);
        ++size_;
        return *row;
    }

    void pop_front()
    {
        std::destroy_at(Cell(first_));
        --size_;
        if (++first_ == kBlockRows) {
            blocks_.pop_front();
            first_ = 0;
        }
    }

    void clear()
    {
        while (size_ != 0)
            pop_front();
        blocks_.clear();
        first_ = 0;
    }

private:
    struct Block {
        alignas(IRCListRow) std::byte cells[kBlockRows * sizeof(IRCListRow)];
    };

    std::byte* Storage(std::size_t at) const
    {
        return blocks_[at / kBlockRows]->cells + at % kBlockRows * sizeof(IRCListRow);
    }
    IRCListRow* Cell(std::size_t at) const { return std::launder(reinterpret_cast<IRCListRow*>(Storage(at))); }

    std::deque<std::unique_ptr<Block>> blocks_;
    // The oldest row's place in the first block.
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};
