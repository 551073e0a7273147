// Stored colours and fonts as Qt takes them.
#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>

struct FontSetting;

// A colour value 0x00BBGGRR, red in the lowest byte.
QColor ToQColor(std::uint32_t value);

QFont ToQFont(const FontSetting& setting);
