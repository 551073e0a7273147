/*
 * Fills a view with rows and checks how they are wrapped, drawn, scrolled and dropped. AddRow
 * stores a row, Paint lays out and draws into a RecordingSink, and the tests read back the
 * recorded runs, the line entries and the scroll bar. The bar's value is the number of lines down
 * to the one at the bottom, so value equal to maximum means the newest line is in view. The
 * fixture's clock and text measurer give fixed times and widths, and a few tests remove them to
 * check the view's own.
 */
#include "tests/windows/ViewFixture.h"
#include "windows/conversation/IRCEdit.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {

// Paints the whole view and returns the drawn texts in drawing order. Since Paint also lays out,
// it can be called for that effect alone.
std::vector<QString> RunTexts(TIRCList& view)
{
    RecordingSink sink;
    view.Paint(sink);
    return sink.Texts();
}

bool Contains(const std::vector<QString>& texts, const QString& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

TEST_F(ViewTest, RowsCarryTheirDecoratedNickTimestampAndKind)
{
    view->AddRow("alice", "hi", EvMessage);
    // A row without a nick gets the label of its kind in the nick column.
    view->AddRow(std::nullopt, "bob joined", EvJoin);
    ASSERT_EQ(view->RowCount(), 2);
    EXPECT_EQ(view->GetRow(0)->Nick(), "<alice>");
    EXPECT_EQ(view->GetRow(0)->Timestamp(), "12:34:56");
    EXPECT_EQ(view->GetRow(1)->Nick(), "\xC2\xAB" "JOIN\xC2\xBB");
    EXPECT_EQ(view->GetRow(1)->Kind(), EvJoin);
    EXPECT_EQ(view->GetRow(2), nullptr);
    EXPECT_EQ(view->GetRow(-1), nullptr);
}

TEST_F(ViewTest, WithoutAClockRowsCarryTheLocalTimeOfTheirSecond)
{
    view->SetClock(nullptr);
    for (int i = 0; i < 3; ++i) {
        // The second may change while the row is added, so the stamp has to match the time just
        // before or just after.
        const QDateTime before = QDateTime::currentDateTime();
        view->AddRow("bob", "row", EvMessage);
        const QDateTime after = QDateTime::currentDateTime();
        const std::string stamp = view->GetRow(view->RowCount() - 1)->Timestamp();
        EXPECT_TRUE(stamp == before.toString(QStringLiteral("HH:mm:ss")).toStdString()
                    || stamp == after.toString(QStringLiteral("HH:mm:ss")).toStdString())
            << stamp;
        // Waiting a whole second after the first row forces a new stamp for the second, while the
        // third follows at once. A stamp kept from an earlier second would show up here.
        QTest::qWait(i == 0 ? 1000 : 0);
    }
}

TEST_F(ViewTest, TheThousandAndFirstRowDropsTheOldestWithItsLinesAndLinks)
{
    view->AddRow("alice", std::string(100, 'x') + " www.example.org", EvMessage);
    ASSERT_EQ(view->GetRow(0)->LineCount(), 3u);
    EXPECT_EQ(view->GetRow(0)->Hotspots().size(), 1u);
    for (int i = 1; i < TIRCList::kMaxRows; ++i)
        view->AddRow("bob", "row " + std::to_string(i), EvMessage);
    // The first row's three lines plus one line for each of the 999 others.
    EXPECT_EQ(view->LineEntryCount(), 1002);
    EXPECT_EQ(view->ScrollBar()->maximum(), 1002);

    // This row is one too many. The oldest row goes with all its three lines, so the entries fall
    // from 1002 to 1000 although a line is added.
    view->AddRow("bob", "row 1000", EvMessage);
    ASSERT_EQ(view->RowCount(), TIRCList::kMaxRows);
    EXPECT_EQ(view->GetRow(0)->Text(), "row 1");
    ASSERT_EQ(view->LineEntryCount(), TIRCList::kMaxRows);
    EXPECT_EQ(view->ScrollBar()->maximum(), TIRCList::kMaxRows);
    EXPECT_EQ(view->ScrollBar()->value(), TIRCList::kMaxRows);
    // The entries are in row order, oldest first. After the drop each one must point at the row
    // now at its index, not at the removed row or a neighbour.
    for (int i = 0; i < TIRCList::kMaxRows; ++i)
        ASSERT_EQ(view->LineEntry(i).row, view->GetRow(i)) << i;
    EXPECT_EQ(TextAt(LineY(0)), "row 1000");
}

TEST_F(ViewTest, AddingWhileScrolledUpKeepsTheLinesInView)
{
    for (int i = 0; i < 30; ++i)
        view->AddRow("bob", "row " + std::to_string(i), EvMessage);
    EXPECT_EQ(TextAt(LineY(0)), "row 29");
    // One notch up. LineY(8) is the ninth line from the bottom, the highest that fits whole, so
    // comparing both ends covers the view.
    view->WheelScroll(120, false);
    const std::string bottom = TextAt(LineY(0));
    const std::string top = TextAt(LineY(8));
    EXPECT_NE(bottom, "row 29");

    view->AddRow("bob", "row 30", EvMessage);
    EXPECT_EQ(TextAt(LineY(0)), bottom);
    EXPECT_EQ(TextAt(LineY(8)), top);

    // Back at the bottom a new row shows at once.
    view->ScrollBar()->setValue(view->ScrollBar()->maximum());
    view->AddRow("bob", "row 31", EvMessage);
    EXPECT_EQ(TextAt(LineY(0)), "row 31");
}

TEST_F(ViewTest, AFullViewScrolledUpKeepsItsLinesWhileOldRowsGo)
{
    for (int i = 0; i < TIRCList::kMaxRows; ++i)
        view->AddRow("bob", "row " + std::to_string(i), EvMessage);
    view->WheelScroll(120 * 10, false);
    const std::string bottom = TextAt(LineY(0));
    // Each new row pushes out the oldest one, so the line count stays the same while the lines in
    // view move down one position. A bottom line at position 970 must be at 965 after five rows,
    // and the scroll value has to follow.
    for (int i = 0; i < 5; ++i)
        view->AddRow("bob", "more", EvMessage);
    EXPECT_EQ(TextAt(LineY(0)), bottom);
    EXPECT_EQ(view->RowCount(), TIRCList::kMaxRows);
}

TEST_F(ViewTest, TheScrollRangeStartsWhereTheViewIsFull)
{
    // 118 pixels above the bottom margin hold nine whole 13-pixel lines.
    constexpr int kWholeLines = (kHeight - 2) / kLineHeight;
    // Fewer lines than fit, exactly as many, and more. With 5 rows minimum and maximum are both 5,
    // so there is nothing to scroll. With 30 the range is 9 to 30.
    const struct {
        int rows;
        int minimum;
    } cases[] = {
        {5, 5},
        {kWholeLines, kWholeLines},
        {30, kWholeLines},
    };
    for (const auto& c : cases) {
        view = MakeView(&server);
        for (int i = 0; i < c.rows; ++i)
            view->AddRow("bob", "r" + std::to_string(i), EvMessage);
        // The texts are not needed; the call paints the view before its range is read.
        RunTexts(*view);
        QScrollBar* bar = view->ScrollBar();
        EXPECT_EQ(bar->minimum(), c.minimum) << c.rows << " rows";
        EXPECT_EQ(bar->maximum(), c.rows) << c.rows << " rows: every line has a position";

        // The scroll bar raises a value below its minimum to the minimum, so this goes to the top
        // of the range.
        bar->setValue(0);
        RecordingSink sink;
        view->Paint(sink);
        int oldestTop = -1;
        int rowsDrawn = 0;
        for (const RecordedRun& run : sink.runs) {
            // Only the row texts begin with r; timestamps and nicks are skipped.
            if (!run.text.startsWith(QLatin1Char('r')))
                continue;
            ++rowsDrawn;
            if (run.text == QStringLiteral("r0"))
                oldestTop = run.top;
        }
        EXPECT_EQ(rowsDrawn, std::min(c.rows, kWholeLines)) << c.rows << " rows: the top of the range shows a full view";
        // The oldest line's top with 30 rows is 118 - 9 * 13 = 1, and with 5 rows 118 - 5 * 13 =
        // 53, since a short view is filled from the bottom.
        EXPECT_EQ(oldestTop, kHeight - 2 - std::min(c.rows, kWholeLines) * kLineHeight) << c.rows << " rows";
        EXPECT_GE(oldestTop, 0) << c.rows << " rows: the oldest line is whole";
    }
}

TEST_F(ViewTest, APartialRepaintDrawsOnlyTheLinesItTouches)
{
    for (int i = 0; i < 5; ++i)
        view->AddRow("bob", "r" + std::to_string(i), EvMessage);
    const auto rowsIn = [&](const QRect& area) {
        RecordingSink sink;
        view->Paint(sink, area);
        std::vector<QString> rows;
        for (const RecordedRun& run : sink.runs)
            if (run.text.startsWith(QLatin1Char('r')))
                rows.push_back(run.text);
        return rows;
    };
    // Lines are drawn from the bottom up.
    const struct {
        // The areas are 10 pixels wide at the left edge and still yield row texts, so lines are
        // chosen by height alone. Five rows leave the top of the view empty, hence nothing for the
        // area at y 0. A null rectangle stands for the whole view.
        QRect area;
        std::vector<QString> rows;
    } cases[] = {
        {QRect(0, LineY(0), 10, 1), {"r4"}},
        {QRect(0, LineY(1), 10, 1), {"r3"}},
        {QRect(0, LineY(1), 10, LineY(0) - LineY(1) + 1), {"r4", "r3"}},
        {QRect(0, 0, 10, 5), {}},
        {QRect(), {"r4", "r3", "r2", "r1", "r0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowsIn(c.area), c.rows) << c.area.y() << "+" << c.area.height();
}

TEST_F(ViewTest, AViewNoWiderThanItsScrollBarPlusOnePaintsNothing)
{
    view->AddRow("bob", "text", EvMessage);
    const int bar = view->ScrollBar()->width();
    view->resize(bar + 1, kHeight);
    RecordingSink sink;
    view->Paint(sink);
    EXPECT_TRUE(sink.runs.empty());
    EXPECT_TRUE(sink.fills.empty());

    view->resize(bar + 40, kHeight);
    // The sink is reused, which works because the paint before left it empty.
    view->Paint(sink);
    EXPECT_FALSE(sink.fills.empty());
}

TEST_F(ViewTest, DrawsTimestampNickAndTextInTheirColumns)
{
    view->AddRow("bob", "hello", EvMessage);
    view->AddRow(std::nullopt, "bob joined", EvJoin);
    RecordingSink sink;
    view->Paint(sink);
    // Top of the bottom line: 120 - 2 - 13 = 105.
    const int top = kHeight - 2 - kLineHeight;
    // A missing text is reported as a failure and gives an empty run, so the remaining checks
    // still go on.
    const auto find = [&](const QString& text) {
        for (const RecordedRun& run : sink.runs) {
            if (run.text == text)
                return run;
        }
        ADD_FAILURE() << text.toStdString() << " not drawn";
        return RecordedRun{};
    };
    const RecordedRun stamp = find(QStringLiteral("12:34:56"));
    EXPECT_EQ(stamp.x, 2);
    const RecordedRun label = find(QStringLiteral("«JOIN»"));
    EXPECT_EQ(label.top, top);
    // The label has six characters and ends two pixels before the text area.
    EXPECT_EQ(label.x, TextLeft() - 6 * kCharWidth - 2) << "right-aligned";
    EXPECT_EQ(label.colour, QColor(0, 0, 0));
    const RecordedRun text = find(QStringLiteral("bob joined"));
    EXPECT_EQ(text.x, TextLeft() + 2) << "two pixels into the text area";
    EXPECT_EQ(text.colour, QColor(255, 0, 255)) << "the kind's colour";
    EXPECT_EQ(find(QStringLiteral("hello")).top, top - kLineHeight);
}

TEST_F(ViewTest, AnEmptyRowTakesOneLineAndStaysUnwrapped)
{
    view->AddRow("bob", "", EvMessage);
    view->AddRow("bob", "after", EvMessage);
    EXPECT_EQ(view->LineEntryCount(), 2);
    EXPECT_FALSE(view->GetRow(0)->IsWrapped());
    EXPECT_EQ(TextAt(LineY(1)), "");
    EXPECT_TRUE(Contains(RunTexts(*view), QStringLiteral("<bob>")));
    EXPECT_EQ(view->GetColumnAt(0, TextLeft() + 3, false), 0);
}

TEST_F(ViewTest, BoldCarriesToTheNextLineOfARowButNotToTheNextRow)
{
    // The bold code stands only at the start of the row. The 60 characters need two lines, and the
    // second is bold only if the state is carried over the wrap.
    view->AddRow("bob", "\x02" + std::string(60, 'b'), EvMessage);
    view->AddRow("bob", "plain", EvMessage);
    RecordingSink sink;
    view->Paint(sink);
    // Counted so that the test cannot pass merely because no bold run was found.
    int boldRuns = 0;
    for (const RecordedRun& run : sink.runs) {
        if (run.text.startsWith(QLatin1Char('b')) && run.text != QStringLiteral("<bob>")) {
            EXPECT_TRUE(run.style.bold);
            ++boldRuns;
        }
        if (run.text == QStringLiteral("plain")) {
            EXPECT_FALSE(run.style.bold);
        }
    }
    EXPECT_EQ(boldRuns, 2) << "the row takes two lines";
}

TEST_F(ViewTest, TheAdaptiveNickColumnFollowsTheNicksNearTheBottomAndRewraps)
{
    view->SetAdaptToNick(true);
    view->AddRow("al", std::string(150, 'x'), EvMessage);
    // "<al>" has four characters, plus four pixels of margin.
    EXPECT_EQ(view->NickWidth(), 4 * kCharWidth + 4);
    ASSERT_EQ(view->GetRow(0)->LineCount(), 3u);

    // With its brackets this nick has 13 characters, nine more than "<al>", and the text area
    // loses that width. Lines now hold 44 characters, so the 150 of the older row take 44 + 44 +
    // 44 + 18, four lines instead of three.
    view->AddRow("alongernick", "x", EvMessage);
    EXPECT_EQ(view->NickWidth(), 13 * kCharWidth + 4);
    ASSERT_EQ(view->GetRow(0)->LineCount(), 4u);
    EXPECT_EQ(view->GetRow(0)->Line(0).size(), 44u);
    EXPECT_EQ(view->LineEntryCount(), 5);
    EXPECT_EQ(view->ScrollBar()->value(), 5) << "the newest line stays at the bottom";
    EXPECT_EQ(TextAt(LineY(0)), "x");
}

TEST_F(ViewTest, TheAdaptiveNickColumnTakesAtMostAQuarterAndCutsLongerNames)
{
    view->SetAdaptToNick(true);
    const int quarter = (kTextWidth - 2) / 4;
    struct Case {
        std::optional<std::string> nick;
        TIRCEvent kind;
        int width;
        // Empty when the name is too long for the column; then the loop checks the ellipsis and
        // the position, not the exact text.
        QString drawn;
    };
    const Case cases[] = {
        {"bob", EvMessage, 5 * kCharWidth + 4, QStringLiteral("<bob>")},
        {"-irc.example.net-", EvNotice, quarter, QString()},
        {"a-rather-long-nickname-here", EvMessage, quarter, QString()},
    };
    for (const Case& c : cases) {
        // Each case starts empty, so that no earlier nick can influence the column's width.
        view->Clear();
        view->AddRow(c.nick, "text", c.kind);
        EXPECT_EQ(view->NickWidth(), c.width) << *c.nick;
        RecordingSink sink;
        view->Paint(sink);
        const int cellLeft = view->TimestampWidth() + 2;
        bool drawn = false;
        for (const RecordedRun& run : sink.runs) {
            // Picks the runs of the nick cell by position. The range begins one character early so
            // that a name sticking out on the left is found and fails the check below. The
            // timestamp can fall into that range and is excluded by its text.
            if (run.x < cellLeft - kCharWidth || run.x >= TextLeft() || run.text == QStringLiteral("12:34:56"))
                continue;
            drawn = true;
            if (!c.drawn.isEmpty()) {
                EXPECT_EQ(run.text, c.drawn);
                continue;
            }
            EXPECT_TRUE(run.text.endsWith(QChar(0x2026))) << run.text.toStdString();
            EXPECT_GE(run.x, cellLeft) << "the cut name starts inside its cell";
            EXPECT_EQ(run.x + run.text.size() * kCharWidth, TextLeft() - 2) << "and ends where every nick ends";
        }
        EXPECT_TRUE(drawn) << *c.nick;
    }
}

TEST_F(ViewTest, WheelAndPageScrolling)
{
    for (int i = 0; i < 40; ++i)
        view->AddRow("bob", "row", EvMessage);
    QScrollBar* bar = view->ScrollBar();
    ASSERT_EQ(bar->value(), 40);
    // The number of lines for a notch is a system setting, so it is read, not assumed.
    const int lines = QApplication::wheelScrollLines();
    const int page = kHeight / 12 - 1;
    EXPECT_EQ(bar->pageStep(), page);

    // A notch is 120. Smaller steps are added up, and the view moves when two halves make a whole
    // one.
    view->WheelScroll(60, false);
    EXPECT_EQ(bar->value(), 40) << "half a notch";
    view->WheelScroll(60, false);
    EXPECT_EQ(bar->value(), 40 - lines);
    // With true a notch scrolls a page, not the system's number of lines.
    view->WheelScroll(120, true);
    EXPECT_EQ(bar->value(), 40 - lines - page);
    view->WheelScroll(-120, true);
    EXPECT_EQ(bar->value(), 40 - lines);

    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(bar->value(), 40) << "towards the user: newer lines";

    QApplication::sendEvent(view->ScrollBar(), &wheel);
    EXPECT_EQ(bar->value(), 40) << "the scroll bar's wheel scrolls the same way";
    // Moves away from the bottom first, so that the event sent to the bar has a visible effect.
    view->WheelScroll(120, false);
    QWheelEvent barWheel(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->ScrollBar(), &barWheel);
    EXPECT_EQ(bar->value(), 40);

    TIRCEdit edit;
    // The edit has no scroll position of its own here; it passes the page steps on to the view.
    // Positive goes up to older lines, negative down.
    edit.SetWheelTarget(view.get());
    edit.PageScroll(-1);
    EXPECT_EQ(bar->value(), 40) << "Page Down at the bottom changes nothing";
    edit.PageScroll(1);
    EXPECT_EQ(bar->value(), 40 - page);
    view->WheelScroll(120 * 100, false);
    EXPECT_EQ(bar->value(), (kHeight - 2) / kLineHeight) << "kept within the range";
}

TEST_F(ViewTest, ClearEmptiesTheView)
{
    view->AddRow("bob", "one www.example.org", EvMessage);
    view->Clear();
    EXPECT_EQ(view->RowCount(), 0);
    EXPECT_EQ(view->LineEntryCount(), 0);
    EXPECT_EQ(view->ScrollBar()->maximum(), 0);
    // A row added after clearing must start from a clean count and show at the bottom.
    view->AddRow("bob", "two", EvMessage);
    EXPECT_EQ(TextAt(LineY(0)), "two");
}

TEST_F(ViewTest, AnotherFontWrapsAgainAtTheSameWidth)
{
    // With a fixed measurer a change of font would not alter the widths.
    view->SetTextMeasurer(nullptr);
    // The columns are hidden because their widths could change with the font. The text area stays
    // as wide as before, and more lines can only come from wider characters.
    view->ShowTimestamp(false);
    view->ShowNick(false);
    view->AddRow("bob", std::string(300, 'x'), EvMessage);
    const std::size_t lines = view->GetRow(0)->LineCount();
    QFont larger = view->font();
    larger.setPointSize(larger.pointSize() * 2);
    view->setFont(larger);
    RecordingSink sink;
    // The wrapping for the new font is checked after a paint.
    view->Paint(sink);
    EXPECT_GT(view->GetRow(0)->LineCount(), lines);
}
