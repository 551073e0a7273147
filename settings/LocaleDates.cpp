/*
 * Formats dates and times with the default QLocale, looked up at each call, and returns them as
 * UTF-8.
 */
#include "settings/LocaleDates.h"

#include "platform/LocaleFormats.h"

#include <QLocale>

namespace {

std::string Bytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

std::string LongDateText(const QDate& date)
{
    return Bytes(QLocale().toString(date, QLocale::LongFormat));
}

std::string LongTimeText(const QTime& time)
{
    const QLocale locale;
    return Bytes(locale.toString(time, LongTimeFormatWithoutZone(locale)));
}

std::string DateTimeStampText(const QDateTime& moment)
{
    std::string text = Bytes(QLocale().toString(moment.date(), QLocale::ShortFormat));
    // Exact to the millisecond: 00:00:00.000 gives the date alone, 00:00:00.500 gets the time too.
    if (moment.time() != QTime(0, 0)) {
        text += ' ';
        text += LongTimeText(moment.time());
    }
    return text;
}
