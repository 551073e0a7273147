/*
 * Pins down which bucket a key falls in, how far letter case is ignored, and what adding, removing
 * and clearing do. The stored values are pointers to ints declared ahead of each table, so they
 * outlive it and can be compared by address.
 */
#include "settings/StrHash.h"

#include <gtest/gtest.h>

TEST(ZubStrHash, BucketOfKey)
{
    struct Case {
        std::string key;
        unsigned buckets, bucket;
    };
    // The two-byte rows fit first byte times 32 plus second, modulo the bucket count, with ASCII
    // letters lowered: "ab" gives 97 * 32 + 98 = 3202, and 3202 - 25 * 127 = 27.
    const Case cases[] = {
        {"", 127, 0},
        {"a", 127, 97},
        {"A", 127, 97},
        {"ab", 127, 27},
        {"AB", 127, 27},
        {"\xE9", 127, 106},  // unsigned byte 233, not -23
        {"\xC9", 127, 74},   // not folded onto 0xE9
        {"\xE9\xC9", 127, 37},
        {"Long-Alias-Name", 127, 22},  // wraps in 32 bits
        {"LONG-ALIAS-NAME", 127, 22},
        {"a", 1027, 97},
        {"\xE9\xC9", 1027, 468},
        {"http://example.org/a", 1027, 460},
    };
    for (const Case& c : cases) {
        ZubStrHash<int> table(c.buckets);
        EXPECT_EQ(table.Hash(c.key), c.bucket) << c.key << " in " << c.buckets;
    }
}

TEST(ZubStrHash, KeysIgnoreAsciiCase)
{
    int first = 1, second = 2;
    ZubStrHash<int> table(127);
    table.Add("Alias", &first);
    // The key already exists in another case, so this add must change neither the stored pointer
    // nor the stored spelling.
    table.Add("ALIAS", &second);
    EXPECT_EQ(table.Get("alias"), &first);
    EXPECT_EQ(table.Get("ALIAS"), &first);
    ASSERT_NE(table.Find("aLiAs"), nullptr);
    EXPECT_EQ(table.Find("aLiAs")->key, "Alias");

    table.Remove("aLIAS");
    EXPECT_EQ(table.Find("Alias"), nullptr);
    EXPECT_EQ(table.Get("Alias"), nullptr);
    EXPECT_EQ(first, 1);

    table.Add("\xC9t\xC9", &first);
    EXPECT_EQ(table.Get("\xE9t\xE9"), nullptr);
}

TEST(ZubStrHash, KeysSharingABucketStaySeparate)
{
    int one = 1, two = 2;
    ZubStrHash<int> table(127);
    // Bytes 1 and 128 both leave 1 modulo 127; without this collision the rest would prove
    // nothing.
    ASSERT_EQ(table.Hash("\x01"), table.Hash("\x80"));
    table.Add("\x01", &one);
    table.Add("\x80", &two);
    EXPECT_EQ(table.Get("\x80"), &two);
    table.Remove("\x80");
    table.Remove("\x7F");  // absent: no effect
    EXPECT_EQ(table.Get("\x01"), &one);
    EXPECT_EQ(table.Get("\x80"), nullptr);
}

TEST(ZubStrHash, KeyWithoutDataIsStillPresent)
{
    ZubStrHash<int> table(1027);
    table.Add("http://example.org", nullptr);
    // Get returns null both for a missing key and for null data, so only Find tells them apart.
    EXPECT_NE(table.Find("HTTP://example.org"), nullptr);
    EXPECT_EQ(table.Get("http://example.org"), nullptr);
}

TEST(ZubStrHash, ClearDropsEveryKey)
{
    int a = 1, b = 2;
    ZubStrHash<int> table(127);
    table.Add("a", &a);
    table.Add("b", &b);
    table.Clear();
    EXPECT_EQ(table.Find("a"), nullptr);
    EXPECT_EQ(table.Find("b"), nullptr);
    table.Add("a", &b);
    EXPECT_EQ(table.Get("a"), &b);
}

TEST(ZubStrHash, ZeroBucketsActAsOne)
{
    int a = 1;
    ZubStrHash<int> table(0);
    EXPECT_EQ(table.Hash("anything"), 0u);
    table.Add("a", &a);
    EXPECT_EQ(table.Get("A"), &a);
}
