// Dates and times in the formats of QLocale(); the long time format loses
// its time-zone field.
#pragma once

#include <QDateTime>

#include <string>

std::string LongDateText(const QDate& date);
std::string LongTimeText(const QTime& time);
// Short date, a blank and the long time; the short date alone at midnight.
std::string DateTimeStampText(const QDateTime& moment);
