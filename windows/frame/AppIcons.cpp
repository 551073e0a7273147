/*
 * Paints the program's pictures with QPainter at run time, so no image file has to be found. Both
 * icons come from one badge routine and differ in their colours alone, while the about picture has
 * its own drawing.
 */
#include "windows/frame/AppIcons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Badge(const QColor& fill, const QColor& letter)
{
    QPixmap pixmap(32, 32);
    // A new pixmap holds undefined pixels, so the corners outside the rounded square must be
    // cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(QPen(letter, 1.5));
    // The inset keeps the 1.5 wide outline inside the 32 pixels: it spreads 0.75 to each side of
    // the edge, from 0.75 to 31.25.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 7, 7);
    QPainterPath v;
    v.moveTo(8, 8);
    v.lineTo(16, 25);
    v.lineTo(24, 8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(letter, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(v);
    return pixmap;
}

}  // namespace

QIcon VelkoIcon()
{
    // Every window carries it: drawn once, and kept past the application
    // object, since pixmaps must not go after it.
    static const QIcon* const icon = new QIcon(Badge(QColor(0x1f, 0x4e, 0x8c), Qt::white));
    return *icon;
}

QIcon VelkoBlinkIcon()
{
    return QIcon(Badge(QColor(0xe8, 0xa3, 0x17), Qt::black));
}

QPixmap AboutPicture()
{
    QPixmap pixmap(360, 200);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(0x0b, 0x1d, 0x3a));
    sky.setColorAt(1, Qt::black);
    // This covers the whole pixmap, which therefore needs no clearing before.
    painter.fillRect(pixmap.rect(), sky);
    painter.setPen(QPen(QColor(0x3f, 0x7f, 0xd0), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath v;
    v.moveTo(40, 40);
    v.lineTo(80, 130);
    v.lineTo(120, 40);
    painter.drawPath(v);
    QFont title = painter.font();
    title.setPointSize(34);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(140, 50, 210, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velko"));
    return pixmap;
}
