// The list windows open wide enough for their columns at the default font.
#include "tests/windows_lists/ListWindowsTestSupport.h"
#include "windows/lists/NotifyWin.h"
#include "windows/lists/URLCatcherWin.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

class ListColumns : public ListsFixture {
protected:
    // The window's global pointer comes in by reference because it is set only by the trigger; a
    // copy taken at the call would still be null.
    template <typename Window>
    Window* Open(QAction* item, QPointer<Window>& global)
    {
        FreeClosedWindows();
        item->trigger();
        return global;
    }

    // Every heading whole and every column in view, without a scroll bar.
    static void ExpectColumnsInView(QTreeWidget& list)
    {
        const QHeaderView& header = *list.header();
        int columns = 0;
        for (int i = 0; i < header.count(); ++i) {
            EXPECT_GE(header.sectionSize(i), header.sectionSizeHint(i)) << "column " << i;
            columns += header.sectionSize(i);
        }
        // The widths are summed because columns can be whole one by one and still not fit: three
        // of 100 need a viewport of at least 300.
        EXPECT_LE(columns, list.viewport()->width());
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    }
};

}  // namespace

TEST_F(ListColumns, TheEmptyNotifyWindowShowsItsHeadings)
{
    TNotifyWin* window = Open(frame.Actions().notifications, NotifyWin);
    ASSERT_NE(window, nullptr);
    // A hidden window would pass the scroll bar check for nothing, since none of its children
    // count as visible.
    window->show();
    ExpectColumnsInView(*window->List);
}

TEST_F(ListColumns, TheURLCatcherShowsAUsualAddressWhole)
{
    const std::string link = "https://www.example.org/some/long/path/index.html";
    // Caught before the window opens, so the row is there when the columns are first laid out.
    frame.URLCatcher().ScanLine("bob", "see " + link);
    TURLCatcherWin* window = Open(frame.Actions().urlCatcher, URLCatcherWin);
    ASSERT_NE(window, nullptr);
    window->show();
    ExpectColumnsInView(*window->List);
    QTreeWidgetItem* row = window->List->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0).toStdString(), link);
    // Text wider than its column is cut short when drawn, though text(0) still returns it whole;
    // hence the measurement in the list's own font.
    EXPECT_GE(window->List->columnWidth(0), window->List->fontMetrics().horizontalAdvance(row->text(0)))
        << "the Description column";
}
