// What every MDI child draws its frame with, set up once for the
// application: the style with the title-bar icons loaded once, and a
// title-bar font laid out without shaping. The area re-measures every
// child's title whenever any child is activated, so both costs grow with
// the number of windows.
#pragma once

void UseCheapChildFrames();

class QMdiSubWindow;
class QWidget;

// Restores the child when minimised, shows it, brings it to the front and
// gives it the focus.
void ActivateSubWindow(QMdiSubWindow& sub);
// Shows the sub-window in its place without making it active.
void ShowInactive(QMdiSubWindow& sub);

// The child's sub-window; none while it waits outside the area.
QMdiSubWindow* SubWindowOf(const QWidget& child);
// Closes the child and its sub-window, which free themselves; a child that
// waits outside the area goes the same way.
void CloseChild(QWidget& child);
// Frees the child with its sub-window at once.
void DeleteChild(QWidget* child);
