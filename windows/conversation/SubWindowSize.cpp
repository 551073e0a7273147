/*
 * Gives a subwindow its starting size and keeps it within the area.
 */
#include "windows/conversation/SubWindowSize.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

void FitIntoArea(QMdiSubWindow& sub)
{
    QMdiArea* area = sub.mdiArea();
    if (!area)
        return;
    const QSize space = area->viewport()->size();
    sub.resize(space * 3 / 4);
    // Uses the size just set: an 800 by 600 area gives 600 by 450, so x ends within 0 to 200. max
    // keeps the upper bound from going below 0 when the window is larger than the area.
    sub.move(std::clamp(sub.x(), 0, std::max(0, space.width() - sub.width())),
             std::clamp(sub.y(), 0, std::max(0, space.height() - sub.height())));
}
