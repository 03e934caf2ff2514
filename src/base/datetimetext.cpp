/*
 * Builds a date and time text whose layout is fixed, taking just the weekday name and the time
 * separator from the locale, and holds the replaceable clock.
 */
#include "base/datetimetext.h"

#include <QRegularExpression>

QString timeSeparator(const QLocale &locale) {
    // The separator is whatever stands between the hour and the minute fields
    // of the locale's short time format.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype hour = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    const qsizetype minute = format.indexOf(QLatin1Char('m'), hour < 0 ? 0 : hour);
    if (hour < 0 || minute < 0)
        return QStringLiteral(":");
    // Step over the hour letters, one or two of them: "HH.mm" moves start from 0 to 2, and with
    // minute at 3 the separator is ".".
    qsizetype start = hour;
    while (start < minute &&
           (format[start] == QLatin1Char('h') || format[start] == QLatin1Char('H')))
        ++start;
    const QString sep = format.mid(start, minute - start);
    return sep.isEmpty() ? QStringLiteral(":") : sep;
}

QString dateTimeText(const QDateTime &when, const QLocale &locale) {
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("%1, %2.%3.%4, %5%6%7")
        .arg(locale.dayName(d.dayOfWeek(), QLocale::ShortFormat))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(timeSeparator(locale))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// The reference leads to one static object, so a clock assigned through it serves every later
// caller.
Clock &currentClock() {
    static Clock clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}
