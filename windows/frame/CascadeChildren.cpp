/*
 * Computes the cascade as plain rectangles first and then applies them to the sub-windows, so the
 * arithmetic needs no windows.
 */
#include "windows/frame/CascadeChildren.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

std::vector<QRect> CascadePlaces(QSize area, int count, int step, QSize minimum)
{
    std::vector<QRect> places;
    if (count <= 0)
        return places;
    // A step of zero or less would break the division below.
    step = std::max(step, 1);
    // The lower bound is capped by the area because std::clamp needs it no greater than the upper
    // one.
    const int width = std::clamp(area.width() * 2 / 3, std::min(minimum.width(), area.width()), std::max(area.width(), 1));
    const int height =
        std::clamp(area.height() * 2 / 3, std::min(minimum.height(), area.height()), std::max(area.height(), 1));
    // An area of 900 x 600 with step 20 gives children of 600 x 400 and min(15, 10) + 1 = 11
    // places, so the twelfth starts at 0,0 again.
    const int fit = std::max(1, std::min((area.width() - width) / step, (area.height() - height) / step) + 1);
    for (int i = 0; i < count; ++i) {
        const int offset = (i % fit) * step;
        places.emplace_back(offset, offset, width, height);
    }
    return places;
}

void CascadeChildren(QMdiArea& area)
{
    std::vector<QMdiSubWindow*> children;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized())
            children.push_back(sub);
    if (children.empty())
        return;
    QMdiSubWindow* active = area.activeSubWindow();
    const int step = area.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, children.front());
    QSize minimum;
    for (QMdiSubWindow* sub : children)
        minimum = minimum.expandedTo(sub->minimumSizeHint());
    const std::vector<QRect> places =
        CascadePlaces(area.viewport()->size(), static_cast<int>(children.size()), step, minimum);
    for (std::size_t i = 0; i < children.size(); ++i) {
        QMdiSubWindow* sub = children[i];
        if (sub->isMaximized())
            sub->showNormal();
        sub->setGeometry(places[i]);
        // Raised from the lowest up, the children keep their stacking order.
        sub->raise();
    }
    if (active)
        area.setActiveSubWindow(active);
}
