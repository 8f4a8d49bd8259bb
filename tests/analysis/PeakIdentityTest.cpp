// SPDX-License-Identifier: GPL-3.0-or-later
// The names a fit gives the peaks: each gas found once, at its strongest fragment, where that
// peak is mostly its own.

#include <gtest/gtest.h>

#include "analysis/PeakIdentity.h"

namespace ostrimo::analysis {
namespace {

TEST(PeakIdentity, EachFoundGasNamedAtItsStrongestPeak) {
  const GasLibrary library = ReadGasLibraryFile(":/analysis/gases.xml");
  std::vector<int> masses;
  for (int m = 1; m <= 50; ++m) masses.push_back(m);
  FitOptions options;
  options.gases = {"H2O", "N2", "CO", "O2", "Ar", "CO2", "Kr"};
  const CompositionFitter fitter(library, masses, options);
  // Water, nitrogen, oxygen, argon, and carbon dioxide a ten-thousandth of the water: below
  // what is named. No krypton.
  Eigen::VectorXd p(7);
  p << 1e-7, 4e-8, 0, 8e-9, 1e-9, 8e-12, 0;
  const Eigen::VectorXd b = fitter.Model() * p;
  const std::vector<double> heights(b.data(), b.data() + b.size());
  const CompositionResult result = fitter.Fit(heights);
  ASSERT_TRUE(result.problem.empty()) << result.problem;
  const std::map<int, std::string> names = IdentifiedPeaks(fitter, result, heights);
  // N2 and CO share their strongest mass; with a spectrum this clean the fit tells them apart.
  EXPECT_EQ(names, (std::map<int, std::string>{{18, "H2O"}, {28, "N2"}, {32, "O2"}, {40, "Ar"}}));

  // Gases the fit cannot tell apart are named together.
  CompositionResult confused = result;
  confused.indistinguishable = {{"N2", "CO"}};
  EXPECT_EQ(IdentifiedPeaks(fitter, confused, heights).at(28), "N2/CO");
  // A peak the fit does not account for gets no name: the measured 40 is twice the fitted.
  std::vector<double> more = heights;
  more[39] *= 2.5;
  EXPECT_EQ(IdentifiedPeaks(fitter, result, more).count(40), 0u);
  // No fit, no names.
  CompositionResult none = result;
  none.problem = "the spectrum has no peak above zero";
  EXPECT_TRUE(IdentifiedPeaks(fitter, none, heights).empty());
}

}  // namespace
}  // namespace ostrimo::analysis
