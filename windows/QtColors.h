// Stored colours and fonts as Qt takes them.
#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>

struct FontSetting;

// A colour value 0x00BBGGRR, red in the lowest byte.
QColor ToQColor(std::uint32_t value);
// The colour as 0x00BBGGRR; alpha is dropped.
std::uint32_t FromQColor(const QColor& colour);

QFont ToQFont(const FontSetting& setting);

// The contrast ratio of two colours by their relative luminance, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// The colour itself when it has the contrast to the face; else the same
// hue and saturation made lighter or darker, whichever gets further from
// the face, until it has.
QColor ReadableOn(const QColor& colour, const QColor& face, double ratio);
