// SPDX-License-Identifier: GPL-3.0-or-later
// Calibration on site: a sweep of a pure gas becomes its pattern; a known pressure gives the
// sensitivity.

#include <gtest/gtest.h>

#include "analysis/GasCalibration.h"

namespace ostrimo::analysis {
namespace {

TEST(GasCalibration, LearnsTheSweepAsANormalisedPattern) {
  const GasLibrary library = ReadGasLibraryFile(":/analysis/gases.xml");
  const MeasuredPeaks peaks{{1, 2, 14, 28, 29, 40}, {1e-13, -2e-13, 4e-10, 5e-9, 4e-11, 1e-12}};
  GasEntry e;
  std::string error;
  ASSERT_TRUE(LearnGas(peaks, "N2", "2026-12-18", "4711", library, &e, &error)) << error;
  EXPECT_EQ(e.learned, "2026-12-18");
  EXPECT_EQ(e.serial, "4711");
  EXPECT_DOUBLE_EQ(e.sensitivity, 1.0);  // kept from the library's N2
  ASSERT_EQ(e.pattern.size(), 3u);       // noise below 0.5 % left out
  EXPECT_DOUBLE_EQ(e.IntensityAt(28), 100.0);
  EXPECT_DOUBLE_EQ(e.IntensityAt(14), 8.0);
  EXPECT_NE(e.source.find("4711"), std::string::npos);
  EXPECT_FALSE(LearnGas({{2, 3}, {0, -1}}, "X", "d", "s", library, &e, &error));
  EXPECT_FALSE(LearnGas(peaks, "bad\nname", "d", "s", library, &e, &error));
}

TEST(GasCalibration, KnownPressureGivesTheSensitivity) {
  const GasLibrary library = ReadGasLibraryFile(":/analysis/gases.xml");
  GasEntry argon = *library.Find("Ar");
  // The instrument reads argon 1.6 times nitrogen's reading, not 1.2 as tabulated.
  GasEntry truth = argon;
  truth.sensitivity = 1.6;
  MeasuredPeaks peaks;
  const double n2 = N2BasePeakFraction(library);
  for (int m = 1; m <= 50; ++m) {
    peaks.masses.push_back(m);
    peaks.heights.push_back(2e-8 * ModelValue(truth, m, 1, n2));
  }
  double s = 0;
  std::string error;
  ASSERT_TRUE(SensitivityFromKnownPressure(peaks, argon, library, 2e-8, &s, &error)) << error;
  EXPECT_NEAR(s, 1.6, 1e-9);
  EXPECT_FALSE(SensitivityFromKnownPressure(peaks, argon, library, 0, &s, &error));
  EXPECT_FALSE(SensitivityFromKnownPressure(peaks, *library.Find("Kr"), library, 1e-8, &s, &error));
}

}  // namespace
}  // namespace ostrimo::analysis
