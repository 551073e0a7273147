/*
 * Splits a width between a main and a side column, giving way at the side first.
 */
#include "windows/conversation/SideColumn.h"

#include <QSplitter>

#include <algorithm>

int SideColumnWidth(int total, int wanted, int sideMinimum, int mainRoom)
{
    const int room = std::max(0, total - mainRoom);
    // The minimum wins over the main column's room: with wanted 400, minimum 100 and mainRoom 200,
    // total 500 gives 300, but total 250 gives 100.
    return std::max(std::min(wanted, room), sideMinimum);
}

void FitSideColumn(QSplitter& splitter, int wanted)
{
    if (splitter.count() != 2)
        return;
    QWidget* side = splitter.widget(1);
    const int total = splitter.width() - splitter.handleWidth();
    const int minimum = std::max(side->minimumSizeHint().width(), side->minimumWidth());
    const int width = std::min(SideColumnWidth(total, wanted, minimum), std::max(total, 0));
    // QSplitter hides a column of size 0, so the main one gets at least 1.
    splitter.setSizes({std::max(1, total - width), width});
}
