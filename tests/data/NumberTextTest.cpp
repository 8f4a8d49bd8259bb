// SPDX-License-Identifier: GPL-3.0-or-later
// The printf conversions of the data outputs, written without printf: the same text, whatever
// the user's locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "data/NumberText.h"

namespace ostrimo::data {
namespace {

// Compares three number formatters with fixed texts, under the C locale and a German one in which
// printf writes a decimal comma. Each table entry picks its formatter by a letter, and Text lets
// it append to a string that already holds a bar, so a formatter that replaced the string would
// fail.
struct Case {
  char kind;  // 'f' "%8.3f", 'e' "%13.4e", 'g' "%g"
  double value;
  const char* text;
};

const Case kCases[] = {
    {'f', 1.75, "   1.750"},
    {'f', -12.3456, " -12.346"},
    {'f', 123456.789, "123456.789"},
    {'f', 0.0, "   0.000"},
    {'e', 1.5e-9, "   1.5000e-09"},
    {'e', -2.5e-300, " -2.5000e-300"},
    {'e', 0.0, "   0.0000e+00"},
    {'e', 98765.4321, "   9.8765e+04"},
    {'e', std::nan(""), "          nan"},
    {'e', -INFINITY, "         -inf"},
    {'g', 0.0012, "0.0012"},
    {'g', 1e-5, "1e-05"},
    {'g', 123456, "123456"},
    {'g', 1234567, "1.23457e+06"},
    {'g', -0.5, "-0.5"},
    {'g', 100, "100"},
    {'g', static_cast<double>(3.5e-7f), "3.5e-07"},
};

std::string Text(const Case& c) {
  std::string out = "|";
  if (c.kind == 'f') AppendFixed(out, c.value, 8, 3);
  if (c.kind == 'e') AppendScientific(out, c.value, 13, 4);
  if (c.kind == 'g') AppendGeneral(out, c.value);
  return out;
}

TEST(NumberText, SameTextAsThePrintfFormatsInAnyLocale) {
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // A locale that is not installed is skipped, so its comparisons do not run on such a machine.
    if (!std::setlocale(LC_ALL, locale)) continue;
    for (const Case& c : kCases) EXPECT_EQ(Text(c), std::string("|") + c.text) << locale;
  }
  // setlocale acts on the whole process, so later tests need the C locale back.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace ostrimo::data
