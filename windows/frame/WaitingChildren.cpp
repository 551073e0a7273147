/*
 * Keeps a list of children and a counter that orders them against the sub-windows. Parking a child
 * and raising a sub-window each take the next count, the child's kept in its entry, the
 * sub-window's in a dynamic property. NewestIsAbove then needs just one comparison. Entries hold
 * guarded pointers that turn null when a child is destroyed, so readers skip nulls until a sweep
 * or a release removes them.
 */
#include "windows/frame/WaitingChildren.h"

#include "windows/FrameChild.h"

#include <QMdiSubWindow>

#include <algorithm>

namespace {

constexpr const char* kRaisedAt = "velkoRaisedAt";

}  // namespace

void WaitingChildren::Park(TFrameChild& child, QMdiSubWindow* active)
{
    DropGone();
    // The child is stamped before the active sub-window, which places it directly beneath: from
    // clock 4 the child gets 5 and the active one 6.
    waiting_.push_back({&child, ++clock_});
    // The active child stays above it.
    if (active)
        Raised(*active);
}

void WaitingChildren::Release(const TFrameChild& child)
{
    std::erase_if(waiting_, [&](const Waiting& w) { return w.child == &child || !w.child; });
}

std::vector<TFrameChild*> WaitingChildren::ReleaseAll()
{
    std::vector<TFrameChild*> children = NewestFirst();
    // Raising them in this order leaves the newest on top, as it was while waiting.
    std::reverse(children.begin(), children.end());
    waiting_.clear();
    return children;
}

bool WaitingChildren::Holds(const QWidget& child) const
{
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.child == &child; });
}

std::vector<TFrameChild*> WaitingChildren::NewestFirst() const
{
    std::vector<TFrameChild*> children;
    children.reserve(waiting_.size());
    for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it)
        if (it->child)
            children.push_back(it->child);
    return children;
}

TFrameChild* WaitingChildren::Newest() const
{
    for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it)
        if (it->child)
            return it->child;
    return nullptr;
}

void WaitingChildren::Raised(QMdiSubWindow& sub)
{
    sub.setProperty(kRaisedAt, QVariant::fromValue(++clock_));
}

bool WaitingChildren::NewestIsAbove(const QMdiSubWindow& sub) const
{
    for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it)
        if (it->child)
            return it->stackedAt > sub.property(kRaisedAt).toULongLong();
    return false;
}

void WaitingChildren::DropGone()
{
    // Closed children leave their entries behind.
    sweep_.SweepIfDue(waiting_, [](const Waiting& w) { return !w.child; });
}
