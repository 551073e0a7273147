/*
 * Holds bytes in one heap block with a size and a capacity of their own. Append and Set grow it
 * through Resize, while DropFront shifts the rest down and keeps the block for reuse.
 */
#include "platform/socket/Buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

[[noreturn]] void ThrowOutOfMemory()
{
    throw std::runtime_error("Buffer::Resize() - out of memory!");
}

}  // namespace

Buffer::~Buffer()
{
    Clear();
}

void Buffer::Append(const char* data, int length)
{
    if (length <= 0)
        return;
    // Compared by subtraction because size_ + length could overflow an int.
    if (length > INT_MAX - size_)
        ThrowOutOfMemory();
    const int oldSize = size_;
    Resize(size_ + length);
    std::memcpy(data_ + oldSize, data, static_cast<std::size_t>(length));
}

void Buffer::Set(const char* data, int length)
{
    Clear();
    Append(data, length);
}

void Buffer::Clear()
{
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void Buffer::Resize(int n)
{
    n = std::max(n, 0);
    if (n > capacity_) {
        // Doubling, unless more is needed: from a capacity of 100, a size of 101 gives 200 and a
        // size of 500 gives 500.
        const int grown = capacity_ > INT_MAX / 2 ? INT_MAX : capacity_ * 2;
        const int capacity = std::max(n, grown);
        char* data = nullptr;
        try {
            // Allocated before the old block is freed, so a failure leaves the content intact.
            data = new char[static_cast<std::size_t>(capacity)];
        } catch (const std::bad_alloc&) {
            ThrowOutOfMemory();
        }
        if (size_ > 0)
            std::memcpy(data, data_, static_cast<std::size_t>(size_));
        delete[] data_;
        data_ = data;
        capacity_ = capacity;
    }
    size_ = n;
}

void Buffer::DropFront(int count)
{
    count = std::clamp(count, 0, size_);
    if (count == 0)
        return;
    std::memmove(data_, data_ + count, static_cast<std::size_t>(size_ - count));
    size_ -= count;
}
