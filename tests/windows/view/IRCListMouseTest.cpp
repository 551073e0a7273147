/*
 * Sends presses, moves, releases, double clicks and hovers to a view and checks what comes out:
 * clipboard text, opened links, lines queued for the server, tooltip and cursor. A drag goes
 * through press, move and release, and its copy is read from the clipboard after the release.
 * LineY(0) is the newest line at the bottom and larger numbers go up to older ones, so a drag from
 * LineY(1) to LineY(0) runs forward in the text.
 */
#include "tests/windows/ViewFixture.h"
#include "windows/view/Hotspot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

namespace {

class RecordingOpener : public LinkOpener {
public:
    // Both kinds of opening land in one list, so a test sees what was opened and in which order,
    // but not through which call.
    void OpenWeb(std::string_view url) override { opened.emplace_back(url); }
    void OpenOther(std::string_view url) override { opened.emplace_back(url); }

    std::vector<std::string> opened;
};

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

void SetClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace

class ViewMouse : public ViewTest {
protected:
    ViewMouse()
    {
        view->SetLinkOpener(&opener);
        // The clipboard outlives a single test, so it gets a known text first. A test that still
        // reads this text knows that nothing was copied, not even an empty string.
        SetClipboard(QStringLiteral("untouched"));
    }

    void Drag(QPoint from, QPoint to)
    {
        Press(view.get(), from);
        MoveWithButton(view.get(), to);
        Release(view.get(), to);
    }

    RecordingOpener opener;
};

TEST_F(ViewMouse, DragFromTheTimestampColumnOverTwoRows)
{
    view->AddRow("alice", "first row", EvMessage);
    view->AddRow("bob", "second row", EvMessage);
    // Column 4 is the first character left out, so "second row" gives "sec". Starting in the
    // timestamp column takes both rows with timestamp and nick.
    Drag({5, LineY(1)}, AtColumn(4, LineY(0)));
    EXPECT_EQ(Clipboard(), QStringLiteral("12:34:56 <alice> first row\r\n12:34:56 <bob> sec"));
    EXPECT_EQ(view->Options() & (TIRCList::kSelecting | TIRCList::kSelectFromTimestamp), 0u);
}

TEST_F(ViewMouse, DragFromTheNickColumnLeavesTheTimestampOut)
{
    view->AddRow("alice", "first row", EvMessage);
    view->AddRow("bob", "second row", EvMessage);
    Drag({view->TimestampWidth() + 5, LineY(1)}, AtColumn(3, LineY(0)));
    EXPECT_EQ(Clipboard(), QStringLiteral("<alice> first row\r\n<bob> se"));
}

TEST_F(ViewMouse, DragWithinOneLineCopiesWhatIsHighlighted)
{
    view->AddRow("bob", "second row", EvMessage);
    Drag(AtColumn(3, LineY(0)), AtColumn(8, LineY(0)));
    EXPECT_EQ(Clipboard(), QStringLiteral("cond "));

    // The same two points swapped: column 3 is still included and column 8 still left out,
    // whichever end was pressed first.
    Drag(AtColumn(8, LineY(0)), AtColumn(3, LineY(0)));
    EXPECT_EQ(Clipboard(), QStringLiteral("cond ")) << "backwards gives the same";
}

// The first row is laid out by a paint, the second comes during the drag and
// is laid out when the mouse moves: the selection's lines stay on their rows.
TEST_F(ViewMouse, ASelectionOverRowsLaidOutAtDifferentTimes)
{
    view->AddRow("alice", "first row", EvMessage);
    RecordingSink sink;
    view->Paint(sink);
    // Press and move use the same point on the screen. The new row takes two lines and pushes
    // "first row" up, so the pointer ends on the new row's second line without having moved.
    Press(view.get(), AtColumn(3, LineY(0)));
    view->AddRow("bob", std::string(47, 'a') + "b" + std::string(10, 'c'), EvMessage);
    MoveWithButton(view.get(), AtColumn(3, LineY(0)));
    Release(view.get(), AtColumn(3, LineY(0)));
    EXPECT_EQ(Clipboard(), QString::fromStdString("rst row\r\n" + std::string(47, 'a') + "bcc"));
}

TEST_F(ViewMouse, DragOverTheLinesOfOneRowJoinsThemWithoutABreak)
{
    view->AddRow("bob", std::string(47, 'a') + "b" + std::string(10, 'c'), EvMessage);
    ASSERT_EQ(view->GetRow(0)->LineCount(), 2u);
    // The first line holds 48 of the 58 bytes: columns 46 to 48 give "aab", and the second line
    // adds "cc" before column 3.
    Drag(AtColumn(46, LineY(1)), AtColumn(3, LineY(0)));
    EXPECT_EQ(Clipboard(), QStringLiteral("aabcc"));
}

TEST_F(ViewMouse, DragPastTheEndOfAUtf8LineCopiesWholeCharacters)
{
    view->AddRow("bob", "caf\xC3\xA9 na\xC3\xAFve", EvMessage);
    Drag(AtColumn(4, LineY(0)), {TextLeft() + 300, LineY(0)});
    EXPECT_EQ(Clipboard(), QString::fromUtf8("\xC3\xA9 na\xC3\xAFve"));
}

TEST_F(ViewMouse, ClicksCopyOnlyInTheTimestampAndNickColumns)
{
    view->AddRow("bob", "hello", EvMessage);
    Press(view.get(), AtColumn(2, LineY(0)));
    Release(view.get(), AtColumn(2, LineY(0)));
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched"));

    // A click without a move copies the row's prefix from the clicked column on, with its trailing
    // space but without the message text.
    Press(view.get(), {5, LineY(0)});
    Release(view.get(), {5, LineY(0)});
    EXPECT_EQ(Clipboard(), QStringLiteral("12:34:56 <bob> "));

    Press(view.get(), {view->TimestampWidth() + 5, LineY(0)});
    Release(view.get(), {view->TimestampWidth() + 5, LineY(0)});
    EXPECT_EQ(Clipboard(), QStringLiteral("<bob> "));
}

TEST_F(ViewMouse, ADoubleClickStartsNoSelectionAndTheNextClickWorks)
{
    view->AddRow("bob", "plain words only", EvMessage);
    QSignalSpy doubleClicks(view.get(), &TIRCList::OnDblClick);
    DoubleClick(view.get(), AtColumn(3, LineY(0)));
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(view->Options() & (TIRCList::kSelecting | TIRCList::kDoubleClicked), 0u);
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched"));

    Drag(AtColumn(1, LineY(0)), AtColumn(6, LineY(0)));
    EXPECT_EQ(Clipboard(), QStringLiteral("plain"));
}

TEST_F(ViewMouse, DoubleClickOnAChannelQueuesAJoin)
{
    view->AddRow("bob", "come to #velko now", EvMessage);
    QSignalSpy doubleClicks(view.get(), &TIRCList::OnDblClick);
    // Column 10 lies inside "#velko", which starts at the ninth character.
    DoubleClick(view.get(), AtColumn(10, LineY(0)));
    EXPECT_EQ(server.lines, std::vector<std::string>{"JOIN #velko"});
    EXPECT_EQ(doubleClicks.count(), 0);
    EXPECT_TRUE(opener.opened.empty());

    // This view has no server to queue a JOIN on, so the count below stays at the one line the
    // first view sent.
    const std::unique_ptr<TIRCList> alone = MakeView(nullptr);
    alone->SetLinkOpener(&opener);
    alone->AddRow("bob", "come to #velko now", EvMessage);
    DoubleClick(alone.get(), AtColumn(10, LineY(0)));
    EXPECT_EQ(server.lines.size(), 1u);
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(ViewMouse, DoubleClickOpensALinkOnEitherOfItsLines)
{
    const std::string link = "www.example.org/" + std::string(60, 'p');
    view->AddRow("bob", "see " + link, EvMessage);
    ASSERT_EQ(view->GetRow(0)->LineCount(), 3u);
    DoubleClick(view.get(), AtColumn(2, LineY(0)));
    DoubleClick(view.get(), AtColumn(10, LineY(1)));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://" + link, "http://" + link}));
    DoubleClick(view.get(), AtColumn(2, LineY(2)));
    EXPECT_EQ(opener.opened.size(), 2u) << "\"see \" is no link";
}

TEST_F(ViewMouse, HoveringALinkShowsTheHandAndItsAddress)
{
    view->AddRow("bob", "see www.example.org now", EvMessage);
    Hover(view.get(), AtColumn(8, LineY(0)));
    EXPECT_EQ(view->toolTip(), QStringLiteral("Double click to open http://www.example.org"));
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);

    Hover(view.get(), AtColumn(2, LineY(0)));
    EXPECT_EQ(view->toolTip(), QString());
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ViewMouse, ColumnsAreBytePositionsAtCharacterStarts)
{
    // Byte offsets: the bold code is 0, the first é 1 and 2, t 3, the second é 4 and 5, the space
    // 6 and x 7. For example left + 17 falls in the third 8-pixel cell, the second é, and gives 4,
    // not the middle byte 5.
    view->AddRow("bob", "\x02\xC3\xA9t\xC3\xA9 x", EvMessage);
    const int left = TextLeft();
    struct Case {
        int x;
        int column;
    };
    // Bold: 8 pixels a character.
    const Case cases[] = {{left, 1}, {left + 7, 1}, {left + 9, 3}, {left + 17, 4}, {left + 25, 6}, {left + 33, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(view->GetColumnAt(0, c.x, true), c.column) << c.x;
    // Past the end of the text the last argument decides: true reports a miss as -1, false gives a
    // column beyond the end of the line.
    EXPECT_EQ(view->GetColumnAt(0, left + 100, true), -1);
    EXPECT_EQ(view->GetColumnAt(0, left + 100, false), 1000000);
    EXPECT_EQ(view->GetColumnAt(0, left - 1, false), 0);
    EXPECT_EQ(view->GetColumnAt(5, left + 3, false), 0);
}
