#pragma once
#include <QDateTime>
#include <QLocale>
#include <functional>

// "ddd, dd.mm.yyyy, hh:mm": the locale's abbreviated weekday, the date with
// full stops, the 24-hour time with the locale's time separator.
QString dateTimeText(const QDateTime &when, const QLocale &locale);

// The locale's separator between hours and minutes (':' when it has none).
QString timeSeparator(const QLocale &locale);

// The clock the status bar reads; tests replace it.
using Clock = std::function<QDateTime()>;
Clock &currentClock();
