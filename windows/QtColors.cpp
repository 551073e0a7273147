#include "windows/QtColors.h"

#include "settings/Prefs.h"

QColor ToQColor(std::uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>((value >> 16) & 0xFF));
}

std::uint32_t FromQColor(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8)
        | (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

QFont ToQFont(const FontSetting& setting)
{
    QFont font(QString::fromStdString(setting.Family));
    if (setting.PointSize > 0)
        font.setPointSize(setting.PointSize);
    return font;
}
