// Dates and times printed with the pictures a configuration file may hold.
#include <gtest/gtest.h>

#include "platform/DatePicture.h"

namespace ostrimo::platform {
namespace {

const QDate kDate(2024, 1, 31);
const QTime kAfternoon(13, 5, 7);

TEST(DatePicture, DatePicturesOfThePrintingPage) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const std::pair<const char*, const char*> table[] = {
      {"MM/dd/yy", "01/31/24"},
      {"dd/MM/yy", "31/01/24"},
      {"dddd, MMMM d, yyyy", "Wednesday, January 31, 2024"},
      {"dd/MM/yyyyy", "31/01/2024"},  // five letters still mean the whole year
      {"MM/dd/yyyyy", "01/31/2024"},
      {"dd-MMM-yy", "31-Jan-24"},
      {"dd-MMM-yyyy", "31-Jan-2024"},
      {"d/M/y", "31/1/24"},
      {"yyyy-MM-dd", "2024-01-31"},
      {"'Day' d 'of' MMMM", "Day 31 of January"},
      {"dd''MM", "31'01"},
  };
  for (const auto& [picture, expected] : table) {
    EXPECT_EQ(FormatDatePicture(picture, kDate, english).toStdString(), expected) << picture;
  }
  EXPECT_EQ(FormatDatePicture("d.M.", QDate(2024, 3, 5), english).toStdString(), "5.3.");
}

TEST(DatePicture, TimePicturesUseTwelveHoursUnlessCapitalised) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const std::pair<const char*, const char*> table[] = {
      {"hh:mm:ss tt", "01:05:07 PM"}, {"HH:mm:ss", "13:05:07"}, {"hh:mm:ss", "01:05:07"},
      {"h:m:s t", "1:5:7 P"},         {"H' h 'mm", "13 h 05"},
  };
  for (const auto& [picture, expected] : table) {
    EXPECT_EQ(FormatTimePicture(picture, kAfternoon, english).toStdString(), expected) << picture;
  }
  EXPECT_EQ(FormatTimePicture("hh:mm tt", QTime(0, 30), english).toStdString(), "12:30 AM");
}

TEST(DatePicture, AnEmptyPictureIsTheLocalesOwnFormWithSeconds) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(DateText("", kDate, english), english.toString(kDate, QLocale::ShortFormat));
  const QString time = TimeText("", kAfternoon, english);
  EXPECT_TRUE(time.contains("05:07")) << time.toStdString();
  EXPECT_EQ(DateText("dd-MMM-yy", kDate, english).toStdString(), "31-Jan-24");
}

}  // namespace
}  // namespace ostrimo::platform
