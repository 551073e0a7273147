// The six member-status icons, drawn by our own code: 0 operator, 1 voice,
// 2 channel admin, 3 channel owner, 4 no status, 5 half-operator.
#pragma once

#include <QColor>
#include <QPixmap>

class QPainter;
class QPoint;

inline constexpr int kStatusGlyphSize = 12;
inline constexpr int kStatusGlyphCount = 6;

// Draws the icon with its top left at the point; other indexes draw nothing.
void DrawStatusGlyph(QPainter& painter, const QPoint& topLeft, int icon);

// One icon on a filled square of background. Every window asking for the
// same one shares one picture.
QPixmap StatusGlyphPicture(int icon, const QColor& background);
