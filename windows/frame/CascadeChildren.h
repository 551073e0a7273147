// Window > Cascade: the frame's children overlapping, each at a usable size.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QMdiArea;

// Places for count children in an area: each two thirds of the area (no
// smaller than minimum, no larger than the area), each step lower and to
// the right of the one before, starting again at the top left when the
// next would leave the area.
std::vector<QRect> CascadePlaces(QSize area, int count, int step, QSize minimum = {});

// The shown, not minimised children in stacking order, the topmost last;
// a maximised child is restored first. The waiting children are shown first
// by the caller.
void CascadeChildren(QMdiArea& area);
