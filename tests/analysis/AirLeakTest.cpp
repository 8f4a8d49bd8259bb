// SPDX-License-Identifier: GPL-3.0-or-later
// The air leak indicator: on only when nitrogen, oxygen and argon stand clearly above their
// background in air's proportions.

#include <gtest/gtest.h>

#include "analysis/AirLeak.h"

namespace ostrimo::analysis {
namespace {

CompositionResult Result(double n2, double o2, double ar, double u = 0.001) {
  CompositionResult r;
  r.gases = {{"H2O", 5, u}, {"N2", n2, u}, {"O2", o2, u}, {"Ar", ar, u}, {"CO2", 0.3, u}};
  return r;
}

TEST(AirLeak, OnOnlyForNitrogenOxygenAndArgonInAirsProportions) {
  struct Case {
    const char* what;
    CompositionResult result;
    bool on;
  };
  CompositionResult noFit = Result(7.8, 2.1, 0.093);
  noFit.problem = "the spectrum has no peak above zero";
  CompositionResult noArgon = Result(7.8, 2.1, 0.093);
  noArgon.gases.erase(noArgon.gases.begin() + 3);  // a mass table without mass 40
  const Case cases[] = {
      {"air", Result(7.8, 2.1, 0.093), true},
      {"air at the edges of the limits", Result(4.7, 1.0, 0.07 * 4.7 / 4), true},
      {"residual gas of an unbaked system", Result(4, 0.7, 0.09), false},
      {"too little oxygen", Result(7.8, 1.0, 0.093), false},
      {"too much oxygen", Result(7.8, 3.5, 0.093), false},
      {"argon missing", Result(7.8, 2.1, 0), false},
      {"argon as in a leak of pure argon", Result(7.8, 2.1, 0.5), false},
      {"amounts lost in the noise", Result(7.8, 2.1, 0.093, 0.05), false},
      {"no fit", noFit, false},
      {"argon not fitted", noArgon, false},
  };
  for (const Case& c : cases) {
    const AirLeakCheck check = CheckAirLeak(c.result);
    EXPECT_EQ(check.on, c.on) << c.what << ": " << check.text;
    EXPECT_FALSE(check.text.empty()) << c.what;
  }
  EXPECT_EQ(CheckAirLeak(Result(7.8, 2.1, 0.093)).text,
            "N2:O2 3.7:1, Ar 1.19 % of N2 (air: 3.7:1, 1.2 %)");
}

TEST(AirLeak, CountsWhatStandsAboveTheBackground) {
  const CompositionResult background = Result(4, 3, 0.5);
  // The background plus air: the totals are not air, the excess is.
  const CompositionResult leaking = Result(4 + 7.8, 3 + 2.1, 0.5 + 0.093);
  EXPECT_FALSE(CheckAirLeak(leaking).on);
  EXPECT_TRUE(CheckAirLeak(leaking, &background).on);
  EXPECT_FALSE(CheckAirLeak(background, &background).on);
}

}  // namespace
}  // namespace ostrimo::analysis
