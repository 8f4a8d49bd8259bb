#pragma once
// Date and time pictures as the printing settings store them ("dd/MM/yyyy", "hh:mm:ss tt"):
// d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy (more y's count as yyyy) in a date picture; h
// and hh (12-hour), H and HH (24-hour), m, mm, s, ss, t (A or P) and tt (AM or PM) in a time
// picture; text in single quotes ('' is a quote) and every other character stand as they are.
// Qt spells several of these differently ("t" is the time zone, "hh" follows AP), so the
// pictures are formatted here. Any thread.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ostrimo::ui {

// The date in the picture; an empty picture gives the locale's short date.
QString FormatDatePicture(const QString& picture, QDate date, const QLocale& locale);
// The time in the picture; an empty picture gives the locale's time with seconds.
QString FormatTimePicture(const QString& picture, QTime time, const QLocale& locale);

}  // namespace ostrimo::ui
