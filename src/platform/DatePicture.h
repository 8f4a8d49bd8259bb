// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates and times written with the picture strings that configuration files carry ("dd-MMM-yy",
// "hh:mm:ss tt"): d, dd day; ddd, dddd day name; M, MM month; MMM, MMMM month name; y, yy year
// in the century; three or more y the whole year; h, hh 12-hour; H, HH 24-hour; m, mm minutes;
// s, ss seconds; t, tt the first letter of or the whole AM/PM marker; g, gg the era; text in
// single quotes ('' is a quote) and every other character stand for themselves. Names and
// markers come from the given locale. Any thread.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <string>

namespace ostrimo::platform {

QString FormatDatePicture(const std::string& picture, const QDate& date, const QLocale& locale);
QString FormatTimePicture(const std::string& picture, const QTime& time, const QLocale& locale);

// An empty picture stands for the locale's own form: its short date, and its time with seconds.
QString DateText(const std::string& picture, const QDate& date, const QLocale& locale);
QString TimeText(const std::string& picture, const QTime& time, const QLocale& locale);

}  // namespace ostrimo::platform
