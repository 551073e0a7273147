/*
 * Exercises the byte buffer used by the sockets through its public calls and compares the content
 * that remains. Lengths are ints and bytes are opaque, so a NUL is ordinary data and an explicit
 * length decides how much is taken. Small step sequences cover each operation, a long run of
 * appends covers growth, and an impossible size must throw and leave the old content in place.
 */
#include "platform/socket/Buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

std::string Content(const Buffer& buffer)
{
    // A null Data() is replaced by "", so std::string is never built from a null pointer. Passing
    // the size keeps bytes after a NUL.
    return std::string(buffer.Data() ? buffer.Data() : "", static_cast<std::size_t>(buffer.Size()));
}

void Append(Buffer& buffer, const std::string& bytes)
{
    // The buffer takes an int length, so callers must stay below INT_MAX bytes.
    buffer.Append(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(Buffer, Operations)
{
    struct Case {
        const char* name;
        std::function<void(Buffer&)> steps;
        std::string expected;
    };
    // DropFront(8) removes exactly "PING x\r\n", which is 8 bytes, as after a partial write. In
    // the last row the bytes added by growing are never looked at; only the first three must
    // survive the move to larger storage.
    const Case cases[] = {
        {"appends add at the end", [](Buffer& b) { Append(b, "NICK a\r\n"); Append(b, "USER b\r\n"); }, "NICK a\r\nUSER b\r\n"},
        {"set replaces", [](Buffer& b) { Append(b, "old"); b.Set("new", 3); }, "new"},
        {"empty and negative lengths add nothing", [](Buffer& b) { Append(b, "ab"); b.Append("x", 0); b.Append("x", -5); }, "ab"},
        {"clear empties", [](Buffer& b) { Append(b, "abc"); b.Clear(); }, ""},
        {"bytes after a NUL are kept", [](Buffer& b) { b.Append("a\0b", 3); }, std::string("a\0b", 3)},
        {"dropping written bytes keeps the rest", [](Buffer& b) { Append(b, "PING x\r\nPONG y\r\n"); b.DropFront(8); }, "PONG y\r\n"},
        {"dropping more than held empties", [](Buffer& b) { Append(b, "abc"); b.DropFront(10); }, ""},
        {"dropping, then appending", [](Buffer& b) { Append(b, "abcdef"); b.DropFront(4); Append(b, "gh"); }, "efgh"},
        {"shrinking keeps the front", [](Buffer& b) { Append(b, "abcdef"); b.Resize(2); }, "ab"},
        {"growing past capacity keeps the content", [](Buffer& b) { Append(b, "abc"); b.Resize(100000); b.Resize(3); }, "abc"},
    };
    for (const Case& c : cases) {
        // A fresh buffer for each row, so no row inherits content or capacity.
        Buffer buffer;
        c.steps(buffer);
        EXPECT_EQ(Content(buffer), c.expected) << c.name;
    }
}

TEST(Buffer, ManySmallAppendsKeepEveryByte)
{
    Buffer buffer;
    std::string expected;
    // Pieces of 1 to 7 bytes add up to 79997 bytes, so the buffer has to grow many times at uneven
    // offsets. The letter changes with each piece, which makes a lost or repeated piece visible.
    for (int i = 0; i < 20000; ++i) {
        const std::string piece(static_cast<std::size_t>(i % 7 + 1), static_cast<char>('a' + i % 26));
        Append(buffer, piece);
        expected += piece;
    }
    EXPECT_EQ(Content(buffer), expected);
}

TEST(Buffer, SizeBeyondIntIsOutOfMemoryAndKeepsTheContent)
{
    Buffer buffer;
    Append(buffer, "kept");
    try {
        // 4 + INT_MAX does not fit an int. The literal is far shorter than the length claims, so
        // the exception must come before a byte is copied.
        buffer.Append("x", INT_MAX);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message names Resize although Append was called, so a change to how Append grows
        // must keep this text.
        EXPECT_STREQ(e.what(), "Buffer::Resize() - out of memory!");
    }
    EXPECT_EQ(Content(buffer), "kept");
}

}  // namespace
