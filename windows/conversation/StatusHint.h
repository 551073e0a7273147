// Hints in the frame's status bar: a widget's tooltip, whenever it changes,
// also goes to the status bar as the status tip; leaving the widget
// empties it.
#pragma once

class QWidget;

void MirrorToolTipInStatusBar(QWidget& widget);
