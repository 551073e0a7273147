/*
 * Tests a 32-bit flag word whose IsSet asks for any bit of a mask and whose AllSet asks for all of
 * them.
 */
#include "platform/FlagSet.h"

#include <gtest/gtest.h>

TEST(FlagSet, AnyAndAllDiffer)
{
    struct Case {
        std::uint32_t word, mask;
        bool any, all;
    };
    // With an empty mask no bit can be found set, so any is false, while all is true because no
    // bit is missing.
    const Case cases[] = {
        {0x2, 0x3, true, false},
        {0x3, 0x3, true, true},
        {0x0, 0x1, false, false},
        {0xFFFFFFFF, 0x0, false, true},
        {0x0, 0x0, false, true},
        {0x80000000, 0x80000001, true, false},
    };
    for (const Case& c : cases) {
        FlagSet f(c.word);
        EXPECT_EQ(f.IsSet(c.mask), c.any) << std::hex << c.word << " " << c.mask;
        EXPECT_EQ(f.AllSet(c.mask), c.all) << std::hex << c.word << " " << c.mask;
    }
}

TEST(FlagSet, SetClearAndSetToTouchOnlyTheMask)
{
    FlagSet f;
    EXPECT_EQ(f.Value(), 0u);
    // Traced: 0x0F without 0x05 is 0x0A, with 0x100 added it is 0x10A, and without 0x2 it is
    // 0x108.
    f.Set(0x0F);
    f.SetTo(0x05, false);
    EXPECT_EQ(f.Value(), 0x0Au);
    f.SetTo(0x100, true);
    EXPECT_EQ(f.Value(), 0x10Au);
    f.Clear(0x2);
    EXPECT_EQ(f.Value(), 0x108u);
    f.SetValue(0xF71D);
    EXPECT_EQ(f.Value(), 0xF71Du);
    f.ClearAll();
    EXPECT_EQ(f.Value(), 0u);
}
