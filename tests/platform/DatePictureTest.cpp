// SPDX-License-Identifier: GPL-3.0-or-later
// Dates and times printed with the pictures a configuration file may hold: the one formatter of
// the printed heading and of the printing page's preview.
#include <gtest/gtest.h>

#include "platform/DatePicture.h"

namespace ostrimo::platform {
namespace {

const QDate kDate(2024, 1, 31);
const QTime kAfternoon(13, 5, 7);

QLocale English() {
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

TEST(DatePicture, DatePictures) {
  const struct {
    QDate date;
    const char* picture;
    const char* expected;
  } table[] = {
      // The pictures the printing page offers.
      {kDate, "MM/dd/yy", "01/31/24"},
      {kDate, "dd/MM/yy", "31/01/24"},
      {kDate, "dddd, MMMM d, yyyy", "Wednesday, January 31, 2024"},
      {kDate, "dd/MM/yyyyy", "31/01/2024"},  // five letters still mean the whole year
      {kDate, "MM/dd/yyyyy", "01/31/2024"},
      {kDate, "dd-MMM-yy", "31-Jan-24"},
      {kDate, "dd-MMM-yyyy", "31-Jan-2024"},
      // Pictures a file may hold besides.
      {kDate, "d/M/y", "31/1/24"},
      {QDate(2005, 3, 5), "d.M.y", "5.3.5"},  // one y: the year in the century, no leading zero
      {QDate(2005, 3, 5), "yy", "05"},
      {QDate(2000, 3, 5), "y", "0"},
      {kDate, "yyyy-MM-dd", "2024-01-31"},
      {kDate, "d 'of' MMMM, ddd", "31 of January, Wed"},
      {kDate, "'Day' d 'of' MMMM", "Day 31 of January"},
      {kDate, "dd''MM", "31'01"},
      {kDate, "dd.MM.yyyy hh", "31.01.2024 hh"},  // time codes mean nothing in a date
      {kDate, "yyyy g", "2024 A.D."},             // the era, as the system's date pictures show it
      {kDate, "yyyy gg", "2024 A.D."},
  };
  for (const auto& k : table) {
    EXPECT_EQ(FormatDatePicture(k.picture, k.date, English()).toStdString(), k.expected)
        << k.picture;
    EXPECT_EQ(DateText(k.picture, k.date, English()).toStdString(), k.expected) << k.picture;
  }
}

TEST(DatePicture, TimePicturesUseTwelveHoursUnlessCapitalised) {
  const struct {
    QTime time;
    const char* picture;
    const char* expected;
  } table[] = {
      {kAfternoon, "hh:mm:ss tt", "01:05:07 PM"},
      {kAfternoon, "hh:mm:ss", "01:05:07"},  // hh is a 12-hour clock with or without tt
      {kAfternoon, "HH:mm:ss", "13:05:07"},
      {kAfternoon, "h:m:s t", "1:5:7 P"},
      {kAfternoon, "H' h 'mm", "13 h 05"},
      {QTime(0, 30), "hh:mm tt", "12:30 AM"},
      {QTime(12, 0), "hh:mm tt", "12:00 PM"},  // noon is 12 PM, not 00 PM
      {QTime(0, 0), "hh:mm tt", "12:00 AM"},   // midnight is 12 AM
      {QTime(0, 0), "HH:mm", "00:00"},
      {QTime(12, 0), "HH:mm t", "12:00 P"},
      {QTime(11, 59, 59), "h:mm:ss tt", "11:59:59 AM"},
      {QTime(12, 0), "h tt 'o''clock'", "12 PM o'clock"},
  };
  for (const auto& k : table) {
    EXPECT_EQ(FormatTimePicture(k.picture, k.time, English()).toStdString(), k.expected)
        << k.picture << " at " << k.time.toString().toStdString();
    EXPECT_EQ(TimeText(k.picture, k.time, English()).toStdString(), k.expected) << k.picture;
  }
}

TEST(DatePicture, AnEmptyPictureIsTheLocalesOwnFormWithSeconds) {
  const QLocale english = English();
  EXPECT_EQ(DateText("", kDate, english), english.toString(kDate, QLocale::ShortFormat));
  const QString time = TimeText("", kAfternoon, english);
  EXPECT_TRUE(time.contains("05:07")) << time.toStdString();
  // The marker is the locale's, as with a picture.
  EXPECT_TRUE(time.contains(english.pmText())) << time.toStdString();
  const QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(TimeText("", kAfternoon, german).toStdString(), "13:05:07");
}

}  // namespace
}  // namespace ostrimo::platform
