/*
 * Dates are kept as text entries of a MyIniFile. Reading tries ISO 8601 first and then the short
 * and long formats of the default QLocale, so the older form is only understood under a locale
 * whose formats fit it. Writing uses ISO alone, which does not depend on the locale.
 */
#include "irc/IniDateTime.h"

#include "platform/LocaleFormats.h"

#include <QLocale>

namespace {

// Qt reads "yy" as 19yy; two-digit years below 50 are taken as 20yy.
QDateTime WithTwoDigitYearWindow(QDateTime t, const QString& dateFormat)
{
    // With a "yy" format, "24" arrives as 1924 and becomes 2024, while 1950 to 1999 stay.
    if (t.isValid() && !dateFormat.contains(u"yyyy") && t.date().year() < 1950)
        t = t.addYears(100);
    return t;
}

QDateTime FromLocaleForm(const QString& text)
{
    const QLocale locale;
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const QDateTime withTime = locale.toDateTime(text, dateFormat + u' ' + LongTimeFormatWithoutZone(locale));
    if (withTime.isValid())
        return WithTwoDigitYearWindow(withTime, dateFormat);
    // A date without a time fails the combined format above, so it gets a second try.
    const QDate date = locale.toDate(text, dateFormat);
    if (date.isValid())
        return WithTwoDigitYearWindow(QDateTime(date, QTime(0, 0)), dateFormat);
    return {};
}

}  // namespace

QDateTime ReadDateTime(const MyIniFile& file, std::string_view section, std::string_view key, const QDateTime& def)
{
    // With an empty default, a missing entry and an empty one both end at def.
    const std::string value = file.ReadString(section, key, {});
    const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    if (text.isEmpty())
        return def;
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    const QDateTime older = FromLocaleForm(text);
    return older.isValid() ? older : def;
}

void WriteDateTime(MyIniFile& file, std::string_view section, std::string_view key, const QDateTime& t)
{
    // An invalid date gives an empty text here, which ReadDateTime later answers with its default.
    file.WriteString(section, key, t.toString(Qt::ISODate).toStdString());
}
