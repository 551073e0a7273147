// The speed and progress texts at their edges: the one-second floor, the
// switch to KB/s, and a position past the size.
#include "dcc/TransferTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(TransferTexts, SpeedAndProgressAtTheirEdges)
{
    QLocale::setDefault(QLocale::c());
    struct Speed {
        std::uint64_t moved;
        std::time_t seconds;
        const char* text;
    };
    const Speed speeds[] = {
        {0, 0, "0 cps"},
        {1024, 1, "1024 cps"},     // KB/s only past 1024 bytes a second
        {1025, 1, "1.00 KB/s"},
        {2048, 0, "2.00 KB/s"},    // no time yet counts as one second
        {2048, -5, "2.00 KB/s"},   // nor does a clock that went back
        {3000, 2, "1.46 KB/s"},
        {1000, 3, "333 cps"},
    };
    for (const Speed& s : speeds)
        EXPECT_EQ(TransferSpeedText(s.moved, s.seconds), s.text) << s.moved << " in " << s.seconds;

    struct Progress {
        std::uint64_t done, size;
        const char* text;
    };
    const Progress progresses[] = {
        {0, 0, "0.0%"},
        {5, 0, "0.0%"},
        {150, 100, "100.0%"},
        {1, 3, "33.3%"},
        {std::uint64_t{5} << 32, std::uint64_t{6} << 32, "83.3%"},
    };
    for (const Progress& p : progresses)
        EXPECT_EQ(TransferProgressText(p.done, p.size), p.text) << p.done << " of " << p.size;

    EXPECT_EQ(TransferStatusText(static_cast<DCCTransferState>(8)), "");
    EXPECT_EQ(TransferStatusText(DCC_ERROR), "error");
}
