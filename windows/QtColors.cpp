/*
 * Converts stored colour and font values to Qt's types and back, and adjusts a colour until it
 * stands out from its background. ReadableOn steps through lightness values and tests each with
 * ContrastRatio, which rests on the luminance helpers.
 */
#include "windows/QtColors.h"

#include "settings/Prefs.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel)
{
    // Undoes the sRGB gamma, since luminance adds up linear light, not stored channel values.
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

}  // namespace

QColor ToQColor(std::uint32_t value)
{
    // 0x008000 gives red 0, green 128, blue 0; the top byte is ignored.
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
    // A size of zero or less keeps the default size of QFont.
    if (setting.PointSize > 0)
        font.setPointSize(setting.PointSize);
    return font;
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The order of the colours does not matter, and 0.05 keeps black from dividing by zero: white
    // on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& face, double ratio)
{
    if (ContrastRatio(colour, face) >= ratio)
        return colour;
    const bool lighter = ContrastRatio(Qt::white, face) >= ContrastRatio(Qt::black, face);
    const QColor hsl = colour.toHsl();
    QColor shifted = colour;
    // Pure blue on black has about 2.4:1, so for a ratio of 3 it is lightened step by step. The
    // walk ends at white or black at the latest, and the better of these has at least about 4.5:1
    // on any face; a higher ratio may return that end without reaching it.
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255; lightness += lighter ? 1 : -1) {
        shifted = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (ContrastRatio(shifted, face) >= ratio)
            break;
    }
    return shifted;
}
