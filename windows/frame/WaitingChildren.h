// Children opened behind the others that nobody has seen yet. They wait
// outside the area, without a sub-window: the area's work for each child
// (its frame, title, system menu, placement and stacking) grows with the
// number of children, and a waiting child costs none of it. Its sub-window
// is made as it first comes into view.
//
// The waiting children keep the stacking they would have had in the area:
// each lies directly under the child that was active as it came, above
// whatever was raised before, and under whatever is raised after.
#pragma once

#include "platform/GoneSweep.h"

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <vector>

class QMdiSubWindow;
class QWidget;
class TFrameChild;

class WaitingChildren {
public:
    // The child waits, newest on top of the others, under the active
    // sub-window (none: the area is empty).
    void Park(TFrameChild& child, QMdiSubWindow* active);
    // It comes into view: it waits no more.
    void Release(const TFrameChild& child);
    // They all come into view, oldest first.
    std::vector<TFrameChild*> ReleaseAll();
    bool Holds(const QWidget& child) const;

    // Newest first; gone children are left out.
    std::vector<TFrameChild*> NewestFirst() const;
    TFrameChild* Newest() const;

    // The area raised the sub-window above every waiting child.
    void Raised(QMdiSubWindow& sub);
    // Whether the newest waiting child lies above the sub-window.
    bool NewestIsAbove(const QMdiSubWindow& sub) const;

private:
    struct Waiting {
        QPointer<TFrameChild> child;
        std::uint64_t stackedAt;
    };

    void DropGone();

    std::vector<Waiting> waiting_;  // oldest first
    GoneSweep sweep_;
    // Counts stackings: a sub-window keeps the count of its latest raise.
    std::uint64_t clock_ = 0;
};
