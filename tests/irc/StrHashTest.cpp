/*
 * Exercises a string-keyed hash table that stores pointers to data owned by the caller. Keys are
 * hashed and compared without regard to ASCII case, and the first entry added for a key wins. Find
 * gives the entry and Get its data, which matters when the data is null.
 */
#include "irc/StrHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(ZubStrHash, BucketOfKey)
{
    ZubStrHash<int> aliases(127);
    EXPECT_EQ(aliases.Hash(""), 0u);
    EXPECT_EQ(aliases.Hash("Long-Alias-Name"), aliases.Hash("LONG-ALIAS-NAME"));
    EXPECT_LT(aliases.Hash("Long-Alias-Name"), 127u);

    // Addresses that differ only at the front must still spread.
    ZubStrHash<int> urls(1027);
    std::set<unsigned> buckets;
    for (int i = 0; i < 1000; ++i)
        buckets.insert(urls.Hash("http://host" + std::to_string(i) + ".example.org/index.html"));
    // An even spread of 1000 keys over 1027 buckets would fill about 640 of them, so 500 leaves
    // room for chance.
    EXPECT_GT(buckets.size(), 500u);
}

TEST(ZubStrHash, KeysIgnoreAsciiCase)
{
    int first = 1, second = 2;
    ZubStrHash<int> table(127);
    table.Add("Alias", &first);
    table.Add("ALIAS", &second);
    EXPECT_EQ(table.Get("alias"), &first);
    EXPECT_EQ(table.Get("ALIAS"), &first);
    ASSERT_NE(table.Find("aLiAs"), nullptr);
    EXPECT_EQ(table.Find("aLiAs")->key, "Alias");

    // One Remove must leave nothing under the key, although it was added twice; the second value
    // may not surface.
    table.Remove("aLIAS");
    EXPECT_EQ(table.Find("Alias"), nullptr);
    EXPECT_EQ(table.Get("Alias"), nullptr);
    EXPECT_EQ(first, 1);

    table.Add("\xC9t\xC9", &first);
    EXPECT_EQ(table.Get("\xE9t\xE9"), nullptr);
}

TEST(ZubStrHash, KeysSharingABucketStaySeparate)
{
    ZubStrHash<int> table(7);
    std::string a = "k0", b;
    // Searches for a second key in the bucket of `k0`, so the test holds for whatever hash
    // function is used.
    for (int i = 1; b.empty(); ++i)
        if (table.Hash("k" + std::to_string(i)) == table.Hash(a))
            b = "k" + std::to_string(i);
    int one = 1, two = 2;
    table.Add(a, &one);
    table.Add(b, &two);
    EXPECT_EQ(table.Get(b), &two);
    table.Remove(b);
    table.Remove("absent");
    EXPECT_EQ(table.Get(a), &one);
    EXPECT_EQ(table.Get(b), nullptr);
}

TEST(ZubStrHash, KeyWithoutDataIsStillPresent)
{
    ZubStrHash<int> table(1027);
    table.Add("http://example.org", nullptr);
    // Get returns null both for an absent key and for null data; Find tells them apart.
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
    // With no buckets a plain modulo would divide by zero.
    EXPECT_EQ(table.Hash("anything"), 0u);
    table.Add("a", &a);
    EXPECT_EQ(table.Get("A"), &a);
}
