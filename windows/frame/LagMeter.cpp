/*
 * Works out the lag meter's text, bar and colour apart from the painting, so the layout can be had
 * without a painter.
 */
#include "windows/frame/LagMeter.h"

#include "windows/QtColors.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Red is in the lowest byte here, the reverse of Qt's own QRgb order.
constexpr std::uint32_t kLagRed = 0x0000FF;
constexpr std::uint32_t kLagYellow = 0x00FFFF;
constexpr std::uint32_t kLagGreen = 0x008000;

}  // namespace

QString LagMeterText(int lag)
{
    return lag == 0 ? QStringLiteral("No lag") : QStringLiteral("Lag: %1s").arg(lag);
}

LagMeterLook LagMeterLayout(const QRect& panel, int lag, bool meterOn)
{
    LagMeterLook look;
    if (!meterOn)
        return look;
    look.text = LagMeterText(lag);
    if (lag == 0)
        return look;
    // A panel 101 wide at lag 4 gets a bar of 100 * 4 / 10 = 40 pixels; from lag 10 on it stops at
    // the one-pixel border.
    const int width = (panel.width() - 1) * lag / 10;
    const int left = panel.left() + 1;
    const int right = std::min(left + width, panel.left() + panel.width() - 1);  // exclusive
    const int top = panel.top() + 1;
    const int bottom = panel.top() + panel.height() - 1;                          // exclusive
    if (right > left && bottom > top)
        look.bar = QRect(left, top, right - left, bottom - top);
    // Up to 3 is green, 4 to 8 yellow, 9 and more red.
    look.barColor = ToQColor(lag > 8 ? kLagRed : lag > 3 ? kLagYellow : kLagGreen);
    return look;
}

void DrawLagMeter(QPainter& painter, const QRect& panel, int lag, bool meterOn, const QColor& face, int textTop)
{
    // Painted even with the meter off, which wipes the earlier bar and text.
    painter.fillRect(panel, face);
    const LagMeterLook look = LagMeterLayout(panel, lag, meterOn);
    if (look.bar)
        painter.fillRect(*look.bar, look.barColor);
    if (look.text.isEmpty())
        return;
    const QFontMetrics metrics(painter.font());
    const int textWidth = metrics.horizontalAdvance(look.text);
    const int x = panel.left() + (panel.width() - textWidth) / 2;
    painter.save();
    // Text wider than the panel starts left of it and is cut at both ends.
    painter.setClipRect(panel);
    painter.drawText(QRect(x, textTop, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop, look.text);
    painter.restore();
}
