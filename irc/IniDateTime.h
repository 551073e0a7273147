// Dates in an INI file: written in ISO 8601; read in ISO 8601 or in the older
// locale form (short date, a blank and the long time, or the short date
// alone at midnight).
#pragma once

#include "irc/MyIniFile.h"

#include <QDateTime>

#include <string_view>

// The default for a missing entry and for any value that is not a date.
QDateTime ReadDateTime(const MyIniFile& file, std::string_view section, std::string_view key, const QDateTime& def);
void WriteDateTime(MyIniFile& file, std::string_view section, std::string_view key, const QDateTime& t);
