// A growable byte buffer: the send buffer of a socket.
#pragma once

#include <cstddef>

class Buffer {
public:
    Buffer() = default;
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Nothing for a length of 0 or less. Throws std::runtime_error with
    // "Buffer::Resize() - out of memory!" when the memory cannot be had;
    // the content is then unchanged.
    void Append(const char* data, int length);
    void Set(const char* data, int length);
    void Clear();
    // Sets the size to n, keeping the first min(n, size) bytes; the capacity
    // grows geometrically. Throws like Append.
    void Resize(int n);
    // Removes the first count bytes (bytes already written).
    void DropFront(int count);

    const char* Data() const { return data_; }
    int Size() const { return size_; }

private:
    char* data_ = nullptr;
    int size_ = 0;
    int capacity_ = 0;
};
