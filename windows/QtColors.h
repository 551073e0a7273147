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
