// MemberIndex: filings found under the folded nick through growth and
// clearing, one filing going per unfiling, and dropping by channel.
#include "session/targets/MemberIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Stand-ins: the index only compares the pointers.
const ChannelTarget* Channel(int i)
{
    return reinterpret_cast<const ChannelTarget*>(static_cast<std::uintptr_t>(16 * (i + 1)));
}

TEST(MemberIndex, FilingsAreFoundUnderTheFoldedNickThroughGrowthAndClearing)
{
    MemberIndex index;
    constexpr int kNicks = 5000;
    // Each nick in the channels i % 3, i % 5 and i % 7 (some of them the same).
    const auto channelsOf = [](int i) {
        std::vector<const ChannelTarget*> channels = {Channel(i % 3), Channel(10 + i % 5), Channel(20 + i % 7)};
        std::sort(channels.begin(), channels.end());
        return channels;
    };
    for (int i = 0; i < kNicks; ++i)
        for (const ChannelTarget* channel : channelsOf(i))
            index.File(channel, "Nick" + std::to_string(i));
    for (int i = 0; i < kNicks; i += 7)
        EXPECT_EQ(index.Under("NICK" + std::to_string(i)), channelsOf(i)) << i;
    EXPECT_TRUE(index.Under("nobody").empty());

    // Clearing most nicks, then filing new ones, reuses the slots; the rest stay found.
    for (int i = 0; i < kNicks; ++i)
        if (i % 10 != 0)
            for (const ChannelTarget* channel : channelsOf(i))
                index.Unfile(channel, "nick" + std::to_string(i));
    for (int i = 0; i < kNicks; ++i)
        index.File(Channel(40), "other" + std::to_string(i));
    for (int i = 0; i < kNicks; ++i) {
        const std::vector<const ChannelTarget*> expected =
            i % 10 == 0 ? channelsOf(i) : std::vector<const ChannelTarget*>{};
        ASSERT_EQ(index.Under("nick" + std::to_string(i)), expected) << i;
        ASSERT_EQ(index.Under("other" + std::to_string(i)), std::vector<const ChannelTarget*>{Channel(40)}) << i;
    }
}

TEST(MemberIndex, AnUnfilingTakesOneFilingAndDroppingTakesAChannelsAll)
{
    MemberIndex index;
    index.File(Channel(0), "bob");
    index.File(Channel(0), "BOB");
    index.File(Channel(1), "bob");
    index.File(Channel(1), "carol");
    EXPECT_EQ(index.Under("bob"), (std::vector<const ChannelTarget*>{Channel(0), Channel(1)})) << "each once";
    index.Unfile(Channel(0), "bob");
    EXPECT_EQ(index.Under("bob"), (std::vector<const ChannelTarget*>{Channel(0), Channel(1)}));
    index.Unfile(Channel(0), "bob");
    index.Unfile(Channel(2), "bob");
    index.Unfile(Channel(0), "dave");
    EXPECT_EQ(index.Under("bob"), std::vector<const ChannelTarget*>{Channel(1)});

    index.DropUnless([](const ChannelTarget* channel) { return channel != Channel(1); });
    EXPECT_TRUE(index.Under("bob").empty());
    EXPECT_TRUE(index.Under("carol").empty());
    index.File(Channel(1), "carol");
    EXPECT_EQ(index.Under("carol"), std::vector<const ChannelTarget*>{Channel(1)});
}

}  // namespace
