#include "windows/QtColors.h"

#include "settings/Prefs.h"

QColor ToQColor(std::uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>((value >> 16) & 0xFF));
}

QFont ToQFont(const FontSetting& setting)
{
    QFont font(QString::fromStdString(setting.Family));
    if (setting.PointSize > 0)
        font.setPointSize(setting.PointSize);
    return font;
}
