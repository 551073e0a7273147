// Rows are laid out at the next paint or question, not as they come: what
// that can break when rows come while scrolled up or hidden, when the width
// changes before or after they are laid out, and the scroll range.
#include "tests/windows/FakePaceTimer.h"
#include "tests/windows/ViewFixture.h"

#include <QApplication>
#include <QScrollBar>

namespace {

// At the fixture's width a line holds 48 characters, at kNarrow 23.
constexpr int kNarrow = 250;

// The text runs drawn in the text area, top to bottom.
std::vector<std::string> PaintedLines(TIRCList& view, int textLeft)
{
    RecordingSink sink;
    view.Paint(sink);
    std::vector<RecordedRun> runs;
    for (const RecordedRun& run : sink.runs) {
        // Keeps the runs that begin at the left edge of the text, which leaves out the other
        // columns. A line drawn in several runs is represented by its first.
        if (run.x == textLeft + 2)
            runs.push_back(run);
    }
    // Runs at the same height stay in the order they were painted. A line painted twice therefore
    // appears twice and makes the comparison with the expected lines fail.
    std::stable_sort(runs.begin(), runs.end(), [](const RecordedRun& a, const RecordedRun& b) { return a.top < b.top; });
    std::vector<std::string> lines;
    for (const RecordedRun& run : runs)
        lines.push_back(Bytes(run.text));
    return lines;
}

// Every wrapped line of every row, oldest first.
std::vector<std::string> AllLines(const TIRCList& view)
{
    std::vector<std::string> lines;
    for (int i = 0; i < view.RowCount(); ++i) {
        const IRCListRow* row = view.GetRow(i);
        for (std::size_t k = 0; k < row->LineCount(); ++k)
            lines.emplace_back(row->Line(k));
    }
    return lines;
}

// The lines a view of ten lines shows when line position - 1 is at the bottom.
std::vector<std::string> Window(const std::vector<std::string>& lines, int position)
{
    const int first = std::max(position - 10, 0);
    return {lines.begin() + first, lines.begin() + position};
}

// Neighbouring rows get different letters, so a wrong row shows up in a comparison. The letters
// repeat after 26 rows: row 26 is "a" again.
std::string RowText(int i, std::size_t length)
{
    return std::string(length, static_cast<char>('a' + i % 26));
}

}  // namespace

class LazyView : public ViewTest {
protected:
    // Adds the width of the scroll bar, so that the given width is what is left beside it. The
    // height stays the same, and with it the ten visible lines.
    void Resize(int textWidth) { view->resize(view->ScrollBar()->sizeHint().width() + textWidth, kHeight); }
    std::vector<std::string> Painted() { return PaintedLines(*view, TextLeft()); }
};

TEST_F(LazyView, AWidthChangeRewrapsEveryRowAndPaintsEachLineOnce)
{
    struct Case {
        const char* what;
        int notchesUp;
    };
    for (const Case& c : {Case{"at the bottom", 0}, Case{"scrolled up", 1}}) {
        view = MakeView(&server);
        // 45 characters fit on one line at the wide width and wrap into 23 and 22 at the narrow
        // one, so 20 rows make 20 or 40 lines.
        for (int i = 0; i < 20; ++i)
            view->AddRow("bob", RowText(i, 45), EvMessage);
        view->WheelScroll(120 * c.notchesUp, false);
        // 120 is one wheel notch. With a setting of 3 lines a notch, the row at the bottom goes
        // from 19 to 16.
        const int bottomRow = 19 - c.notchesUp * QApplication::wheelScrollLines();
        // Lays the rows out at the wide width first; without this paint the resize would find
        // nothing to wrap again.
        Painted();

        Resize(kNarrow);
        const std::vector<std::string> painted = Painted();
        ASSERT_EQ(view->GetRow(0)->LineCount(), 2u) << c.what;
        const std::vector<std::string> lines = AllLines(*view);
        ASSERT_EQ(view->ScrollBar()->maximum(), 40) << c.what;
        const int position = view->ScrollBar()->value();
        // Each row now has two lines, so row 16 ends at position 2 * 17 = 34.
        EXPECT_EQ(position, 2 * (bottomRow + 1)) << c.what << ": the row at the bottom stays there";
        EXPECT_EQ(painted, Window(lines, position)) << c.what;
        EXPECT_EQ(painted.back(), RowText(bottomRow, 22)) << c.what;

        Resize(kTextWidth);
        EXPECT_EQ(Painted(), Window(AllLines(*view), view->ScrollBar()->value())) << c.what << ", wide again";
        EXPECT_EQ(view->LineEntryCount(), 20) << c.what;
    }
}

// Here the rows come while the view is wide, but nothing is painted before it becomes narrow. The
// first layout has to use the narrow width and still end at the bottom, whether the view was
// hidden meanwhile or not.
TEST_F(LazyView, AWidthChangeBeforeTheRowsWereLaidOut)
{
    for (const bool hidden : {false, true}) {
        view = MakeView(&server);
        if (hidden)
            view->hide();
        for (int i = 0; i < 20; ++i)
            view->AddRow("bob", RowText(i, 45), EvMessage);
        Resize(kNarrow);
        view->show();
        const std::vector<std::string> painted = Painted();
        EXPECT_EQ(view->ScrollBar()->maximum(), 40) << hidden;
        EXPECT_EQ(view->ScrollBar()->value(), 40) << hidden;
        EXPECT_EQ(painted, Window(AllLines(*view), 40)) << hidden;
        EXPECT_EQ(painted.back(), RowText(19, 22)) << hidden;
    }
}

TEST_F(LazyView, RowsAddedWhileScrolledUpAppearWhenScrolledTo)
{
    for (int i = 0; i < 30; ++i)
        view->AddRow("bob", RowText(i, 10), EvMessage);
    view->WheelScroll(120, false);
    // This paint lays out the first 30 rows, so that the later ones arrive while the view is
    // already scrolled up.
    const std::vector<std::string> before = Painted();
    for (int i = 30; i < 40; ++i)
        view->AddRow("bob", RowText(i, 130), EvMessage);
    EXPECT_EQ(Painted(), before) << "the lines in view stay";
    // A row of 130 characters wraps into 48, 48 and 34. The range must include these rows although
    // they are still out of view.
    EXPECT_EQ(view->ScrollBar()->maximum(), 30 + 10 * 3);

    view->ScrollBar()->setValue(view->ScrollBar()->maximum());
    const std::vector<std::string> lines = AllLines(*view);
    EXPECT_EQ(Painted(), Window(lines, 60));
    view->AddRow("bob", "newest", EvMessage);
    EXPECT_EQ(Painted().back(), "newest") << "back at the bottom, the view follows again";
}

TEST_F(LazyView, TheScrollRangeCountsEveryLineOfAThousandRowsOfMixedHeights)
{
    // 40, 90 and 130 characters take 1, 2 and 3 lines: 334 + 333 * 2 + 333 * 3.
    constexpr int kLines = 1999;
    const std::size_t lengths[] = {40, 90, 130};
    for (const bool hidden : {false, true}) {
        view = MakeView(&server);
        if (hidden)
            view->hide();
        // Fills the list exactly to its limit, so no row is dropped yet and the next one added
        // will push out the oldest.
        for (int i = 0; i < TIRCList::kMaxRows; ++i)
            view->AddRow("bob", RowText(i, lengths[i % 3]), EvMessage);
        view->show();
        Painted();
        EXPECT_EQ(view->ScrollBar()->maximum(), kLines) << hidden;
        EXPECT_EQ(view->ScrollBar()->value(), kLines) << hidden;
        EXPECT_EQ(view->LineEntryCount(), kLines) << hidden;

        view->ScrollBar()->setValue(0);
        const std::vector<std::string> top = Painted();
        // The scroll bar holds 0 to its own minimum, so the position is read back before the
        // expected window is worked out.
        EXPECT_EQ(top, Window(AllLines(*view), view->ScrollBar()->value())) << hidden;
        ASSERT_FALSE(top.empty()) << hidden;
        EXPECT_EQ(top.front(), RowText(0, 40)) << hidden << ": the oldest line at the top";
        view->ScrollBar()->setValue(kLines);
        // The dropped row had 40 characters and one line, the new one has 90 and two: 1999 - 1 + 2
        // = 2000.
        view->AddRow("bob", RowText(0, 90), EvMessage);
        EXPECT_EQ(view->ScrollBar()->maximum(), kLines - 1 + 2) << hidden << ": the oldest row gave its line";
    }
}

TEST_F(LazyView, RepaintsWaitForTheTimerWhateverTheNumberOfRows)
{
    // The view owns the timer, and the plain pointer kept here fires it by hand. No real time
    // passes, so the counts of starts are exact.
    auto owned = std::make_unique<FakePaceTimer>();
    FakePaceTimer* timer = owned.get();
    view->SetPaceTimer(std::move(owned));
    for (int i = 0; i < 100; ++i)
        view->AddRow("bob", "row", EvMessage);
    EXPECT_EQ(timer->starts, 1) << "one repaint at once, the rest wait";
    // A waiting repaint runs at this tick and starts the timer anew. The next tick finds nothing
    // waiting and leaves the timer stopped, so the count stays at 2.
    timer->Fire();
    EXPECT_EQ(timer->starts, 2) << "one repaint for all that waited";
    timer->Fire();
    EXPECT_EQ(timer->starts, 2) << "nothing waited";
    EXPECT_EQ(Painted().back(), "row");
}

TEST(RepaintPacer, RunsAtOnceThenOnceAnIntervalForWhatWaited)
{
    auto owned = std::make_unique<FakePaceTimer>();
    FakePaceTimer* timer = owned.get();
    int runs = 0;
    RepaintPacer pacer([&] { ++runs; }, std::move(owned));
    pacer.Request();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(timer->lastMs, 16);
    // Ten requests during a running interval are merged into a single run at its end.
    for (int i = 0; i < 10; ++i)
        pacer.Request();
    EXPECT_EQ(runs, 1);
    timer->Fire();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(timer->active) << "the next interval starts with the run";
    timer->Fire();
    EXPECT_EQ(runs, 2);
    // The tick before this found nothing to do, so no interval is running and the request need not
    // wait.
    pacer.Request();
    EXPECT_EQ(runs, 3) << "after a quiet interval, at once";
}

TEST(RepaintPacer, BusyIntervalsGrowLongerUntilOneIsQuiet)
{
    auto owned = std::make_unique<FakePaceTimer>();
    FakePaceTimer* timer = owned.get();
    int runs = 0;
    RepaintPacer pacer([&] { ++runs; }, std::move(owned));
    pacer.Request();
    for (int i = 0; i < 3; ++i) {
        // The request has to come before the tick: it makes the interval a busy one, and the run
        // at the tick then starts the longer interval.
        pacer.Request();
        timer->Fire();
        EXPECT_EQ(timer->lastMs, RepaintPacer::kBusyIntervalMs) << i;
    }
    // One run at once and one for each of the three busy intervals.
    EXPECT_EQ(runs, 4);
    timer->Fire();
    pacer.Request();
    EXPECT_EQ(runs, 5) << "after a quiet interval, at once";
    // The quiet tick also resets the pace: the run at once is followed by the short interval
    // again, not the busy one.
    EXPECT_EQ(timer->lastMs, RepaintPacer::kIntervalMs);
}
