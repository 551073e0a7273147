// Date and time formats of QLocale() as the program writes them.
#pragma once

#include <QLocale>
#include <QString>

// The long time format without its time-zone fields ("t"), which older
// texts never had; quoted text keeps its letters.
QString LongTimeFormatWithoutZone(const QLocale& locale);
