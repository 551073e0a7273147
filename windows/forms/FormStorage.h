// The placement of a form, kept in the store under
// "Software\ZubSoftware\Velko\Forms\<name>".
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <string_view>

class QWidget;

// Nothing is restored when none is stored, it does not apply, or it is
// smaller than the form's minimum size hint. A top-level form is then
// fitted to its screen (FitFormToScreen), whether restored or not.
void RestoreFormPlacement(QWidget& form, std::string_view name);
// Writes only when the placement differs from the stored one.
void SaveFormPlacement(const QWidget& form, std::string_view name);

// Shrinks and moves a top-level form, not maximised, so that its frame
// lies within the available area of its screen; not below its minimum size.
void FitFormToScreen(QWidget& form);

// The part of its screen's available area that a top-level form's window
// has inside its frame; empty without a screen.
QRect ScreenRoom(const QWidget& form);

// The window geometry (without its frame) that keeps the window with its
// frame inside area: as large as it was or as the area allows, but at least
// minimum, and moved in by as little as it takes.
QRect FitIntoArea(const QRect& geometry, const QMargins& frame, const QSize& minimum, const QRect& area);
