// Pixel sizes drawn for the design font, made to fit the font in use.
#pragma once

class QFontMetrics;

// The character height the design sizes leave room for.
inline constexpr int kDesignFontHeight = 14;

// The size in proportion to the font's character height; never below the
// design size, so fonts up to the design height keep it.
int ScaledToFont(int designPixels, const QFontMetrics& metrics);
