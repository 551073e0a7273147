/*
 * Copies the locale's pattern without each unquoted "t", then trims the space that leaves at an
 * end.
 */
#include "platform/LocaleFormats.h"

QString LongTimeFormatWithoutZone(const QLocale& locale)
{
    QString format;
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        format += c;
    }
    return format.trimmed();
}
