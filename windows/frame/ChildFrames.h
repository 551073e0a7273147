// What every MDI child draws its frame with, set up once for the
// application: the style with the title-bar icons loaded once, and a
// title-bar font laid out without shaping. The area re-measures every
// child's title whenever any child is activated, so both costs grow with
// the number of windows.
#pragma once

void UseCheapChildFrames();

class QMdiArea;
class QMdiSubWindow;

// Restores the child when minimised, shows it, brings it to the front and
// gives it the focus.
void ActivateSubWindow(QMdiSubWindow& sub);
// Added and never shown: waiting behind the others.
bool IsWaitingSubWindow(const QMdiSubWindow& sub);
// Shows every sub-window that waits hidden behind the others, in its place
// and none activated: before the children are arranged.
void ShowWaitingSubWindows(QMdiArea& area);
