// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/Format.h"

using namespace ostrimo::platform;

namespace {
// Under the comma-locale run the process locale is taken from the environment, as a Qt
// application does at start.
void AdoptEnvironmentLocale() {
  std::setlocale(LC_ALL, "");
  if (std::getenv("OSTRIMO_EXPECT_COMMA_LOCALE")) {
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "comma locale not installed";
  }
}
}  // namespace

TEST(Format, FullStopWhateverTheLocale) {
  AdoptEnvironmentLocale();
  EXPECT_EQ(Format("%8.3f,%13.4e,", 1.75, 2.5e-9), "   1.750,   2.5000e-09,");
  EXPECT_EQ(Format("%g", 0.5), "0.5");
  EXPECT_EQ(Format("%9.5f", 1.0 / 3), "  0.33333");
  EXPECT_EQ(Format("%.3e %s", 1.333e-5, "torr"), "1.333e-05 torr");
  std::string longText(1000, 'x');
  EXPECT_EQ(Format("%s%d", longText.c_str(), 5), longText + "5");
}

TEST(Format, ParsingIgnoresTheLocale) {
  AdoptEnvironmentLocale();
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12.5", true, 12.5}, {" 1e-7 ", true, 1e-7}, {"12,5", false, 0},
      {"", false, 0},       {"1e", false, 0},       {"3x", false, 0},
  };
  for (const auto& c : cases) {
    auto v = ParseDouble(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (c.ok && v) {
      EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
  }
  EXPECT_EQ(ParseInteger("4294967295").value(), 4294967295LL);
  EXPECT_FALSE(ParseInteger("12.0").has_value());
}
