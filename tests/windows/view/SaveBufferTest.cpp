/*
 * Saves a view of three rows to one path twice and reads the file back, so two of each session
 * line and row show that the second save appends rather than replaces.
 */
#include "platform/AtomicFile.h"
#include "tests/support/TempHome.h"
#include "tests/windows/ViewFixture.h"

namespace {

// Counts matches that do not overlap, as the search goes on behind each match. part must not be
// empty: it would be found at the same place for ever.
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

TEST_F(ViewTest, SavingTwiceAppendsTwoSessionsWithNicksAsShown)
{
    view->AddRow("alice", "hello there", EvMessage);
    view->AddRow(std::nullopt, "bob has joined", EvJoin);
    view->AddRow("carol", "waves", EvAction);
    const TempDir dir;
    const std::string path = dir.Path() + "/buffer.txt";
    view->SaveBuffer(path);
    view->SaveBuffer(path);

    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(Occurrences(text, "Session started at "), 2);
    EXPECT_EQ(Occurrences(text, "Session closed at "), 2);
    EXPECT_EQ(Occurrences(text, "<alice> hello there\r\n"), 2);
    EXPECT_EQ(Occurrences(text, "<<alice>>"), 0);
    EXPECT_EQ(Occurrences(text, "\xC2\xAB" "JOIN\xC2\xBB bob has joined\r\n"), 2);
    EXPECT_EQ(Occurrences(text, "carol waves\r\n"), 2);
}
