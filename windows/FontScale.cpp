/*
 * Scales in whole numbers and rounds up: at font height 20, 10 becomes 15.
 */
#include "windows/FontScale.h"

#include <QFontMetrics>

#include <algorithm>

int ScaledToFont(int designPixels, const QFontMetrics& metrics)
{
    const int height = std::max(metrics.height(), kDesignFontHeight);
    return (designPixels * height + kDesignFontHeight - 1) / kDesignFontHeight;
}
