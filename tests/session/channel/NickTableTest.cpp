// The nick list's flat table against a map of folded nicks, through runs of
// inserts and removals that grow it, wrap its probes round its end and
// empty it again.
#include "platform/Text.h"
#include "session/channel/NickTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(NickTable, FindsAndTakesWhatAMapOfFoldedNicksHolds)
{
    std::mt19937 random(20261218);
    std::vector<std::unique_ptr<TUser>> users;
    std::map<std::string, TUser*> expected;  // by folded nick
    NickTable table;

    const auto check = [&](const char* when) {
        ASSERT_EQ(table.Size(), expected.size()) << when;
        for (const auto& [folded, user] : expected)
            ASSERT_EQ(table.Find(AsciiUpper(folded)), user) << when << ": " << folded;
    };
    // Phases of mostly inserts, then mostly removals, then mixed, so that
    // the table grows, runs of neighbours are taken from, and it empties.
    for (const int insertPercent : {90, 10, 50, 0}) {
        for (int step = 0; step < 4000; ++step) {
            const std::string nick = "Nick" + std::to_string(random() % 3000);
            const std::string folded = AsciiLower(nick);
            const bool insert = static_cast<int>(random() % 100) < insertPercent;
            if (insert && !expected.contains(folded)) {
                users.push_back(std::make_unique<TUser>(nick));
                table.Insert(*users.back());
                expected[folded] = users.back().get();
            } else if (!insert) {
                TUser* const listed = expected.contains(folded) ? expected[folded] : nullptr;
                ASSERT_EQ(table.Take(folded), listed) << nick;
                expected.erase(folded);
                ASSERT_EQ(table.Find(nick), nullptr) << nick;
            }
        }
        check("after a phase");
    }
    EXPECT_EQ(table.Take("nobody"), nullptr);
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find("nick1"), nullptr);
}

}  // namespace
