// The view's row store across its block boundaries.
#include "windows/view/RowStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads by index rather than by iterator, so the comparison also covers how an index is mapped to
// a row after rows were dropped at the front.
std::vector<std::string> Texts(const RowStore& rows)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < rows.size(); ++i)
        texts.push_back(rows[i].Text());
    return texts;
}

// Rows added and dropped in turns, past several blocks: every row keeps its
// place in memory and its order, whatever goes before it.
TEST(RowStore, RowsStayWhereTheyAreAsRowsComeAndGo)
{
    constexpr std::size_t kBlock = RowStore::kBlockRows;
    RowStore rows;
    std::vector<const IRCListRow*> places;
    std::vector<std::string> expected;
    std::size_t next = 0;
    // Stores the address of the new row, to be compared after later adds and drops. The counter
    // next runs on across calls, so no two rows share a text.
    const auto add = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k, ++next) {
            const std::string text = "row " + std::to_string(next);
            places.push_back(&rows.emplace_back("nick", "12:00:00", text, EvNormal, next));
            expected.push_back(text);
        }
    };
    const auto drop = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            rows.pop_front();
            places.erase(places.begin());
            expected.erase(expected.begin());
        }
    };
    // With B rows a block, the sizes after the steps are B - 1, B + 1, 1, 2B + 2, 1 and 2, so the
    // store grows and shrinks across block edges, both in one step and in separate ones.
    for (const auto& [added, dropped] : std::vector<std::pair<std::size_t, std::size_t>>{
             {kBlock - 1, 0}, {2, 0}, {0, kBlock}, {3 * kBlock, kBlock - 1}, {0, 2 * kBlock + 1}, {1, 0}}) {
        add(added);
        drop(dropped);
        ASSERT_EQ(Texts(rows), expected);
        for (std::size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(&rows[i], places[i]) << i;
    }
    // The size is read once, before the first pop, so the shrinking store does not cut the loop
    // short. The store must then take rows again, both after being popped empty and after clear().
    drop(rows.size());
    EXPECT_TRUE(rows.empty());
    add(kBlock + 1);
    EXPECT_EQ(rows.front().Text(), expected.front());
    rows.clear();
    places.clear();
    expected.clear();
    EXPECT_TRUE(rows.empty());
    add(1);
    EXPECT_EQ(Texts(rows), expected);
}

}  // namespace
