// The first size of a conversation window in the frame.
#pragma once

class QMdiSubWindow;

// Three quarters of the frame's area, moved back inside it.
void FitIntoArea(QMdiSubWindow& sub);
