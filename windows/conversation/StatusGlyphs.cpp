/*
 * Draws small member-status icons as vector shapes and keeps finished pictures in Qt's global
 * pixmap cache. StatusGlyphPicture looks in the cache first; on a miss it fills a square with the
 * background, lets DrawStatusGlyph paint over it and stores the result. DrawStatusGlyph can also
 * be used directly on a caller's painter, whose state it puts back.
 */
#include "windows/conversation/StatusGlyphs.h"

#include "windows/QtColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {

// 0x00BBGGRR.
constexpr std::uint32_t kOperatorColour = 0x00A000;
// Red is the low byte, so 0x00C0FF is red FF, green C0, blue 00: an amber.
constexpr std::uint32_t kVoiceColour = 0x00C0FF;
constexpr std::uint32_t kAdminColour = 0xC00080;
constexpr std::uint32_t kOwnerColour = 0x0000D0;
constexpr std::uint32_t kNoStatusColour = 0xA0A0A0;
constexpr std::uint32_t kHalfOpColour = 0xD08000;
constexpr std::uint32_t kOutline = 0x404040;

QPolygonF Star(const QRectF& box, int points, double innerRatio)
{
    QPolygonF star;
    const QPointF centre = box.center();
    const double outer = box.width() / 2;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at the top, since y grows downwards, and steps by half a point's angle: 5 points
        // give 10 corners 36 degrees apart.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / points;
        // Even corners lie on the outer radius, odd ones on the inner: for a box 11 wide, 5.5 and
        // 2.475.
        const double radius = i % 2 == 0 ? outer : outer * innerRatio;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return star;
}

}  // namespace

void DrawStatusGlyph(QPainter& painter, const QPoint& topLeft, int icon)
{
    if (icon < 0 || icon >= kStatusGlyphCount)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ToQColor(kOutline), 1));
    // The half pixel centres the 1-pixel pen on pixels: the box runs from 0.5 to 11.5, so the
    // outline fills exactly 0 to 12.
    const QRectF box(topLeft.x() + 0.5, topLeft.y() + 0.5, kStatusGlyphSize - 1, kStatusGlyphSize - 1);
    switch (icon) {
    case 0:  // operator: a full disc
        painter.setBrush(ToQColor(kOperatorColour));
        painter.drawEllipse(box);
        break;
    case 1:  // voice: a smaller disc
        painter.setBrush(ToQColor(kVoiceColour));
        painter.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
        break;
    case 2: {  // admin: a diamond
        painter.setBrush(ToQColor(kAdminColour));
        const QPointF c = box.center();
        painter.drawPolygon(QPolygonF({QPointF(c.x(), box.top()), QPointF(box.right(), c.y()),
                                       QPointF(c.x(), box.bottom()), QPointF(box.left(), c.y())}));
        break;
    }
    case 3:  // owner: a star
        painter.setBrush(ToQColor(kOwnerColour));
        painter.drawPolygon(Star(box, 5, 0.45));
        break;
    case 4:  // no status: a ring
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ToQColor(kNoStatusColour), 1.5));
        painter.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
        break;
    case 5: {  // half-operator: a half disc
        painter.setBrush(ToQColor(kHalfOpColour));
        QPainterPath half;
        half.moveTo(box.center().x(), box.top());
        // Starts at the top, where moveTo left the path, and sweeps 180 degrees counter-clockwise,
        // which fills the left half.
        half.arcTo(box, 90, 180);
        half.closeSubpath();
        painter.drawPath(half);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box);
        break;
    }
    default:
        break;
    }
    painter.restore();
}

QPixmap StatusGlyphPicture(int icon, const QColor& background)
{
    // The key holds the icon and the full ARGB value, so backgrounds differing only in alpha get
    // separate pictures.
    const QString key = QStringLiteral("velko-status-glyph-%1-%2").arg(icon).arg(background.rgba(), 0, 16);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = QPixmap(kStatusGlyphSize, kStatusGlyphSize);
    picture.fill(background);
    {
        // The inner scope ends the painter before the picture is copied into the cache.
        QPainter painter(&picture);
        DrawStatusGlyph(painter, QPoint(0, 0), icon);
    }
    QPixmapCache::insert(key, picture);
    return picture;
}
