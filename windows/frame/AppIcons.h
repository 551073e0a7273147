// The program's own pictures, drawn in code: the window and tray icon, the
// alternate icon of a blinking tray icon, and the about box's picture.
#pragma once

#include <QIcon>
#include <QPixmap>

QIcon VelkoIcon();
QIcon VelkoBlinkIcon();
QPixmap AboutPicture();
