// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names for the peaks of the gases usually found in a vacuum system (hydrogen, helium, methane,
// water, nitrogen and carbon monoxide, oxygen, argon, carbon dioxide and their main fragments),
// placed where a mass sweep shows a peak standing clearly above its noise. Pure values; any
// thread.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace ostrimo::ui::graph {

struct GasPeak {
  int mass;
  int point;     // where the label goes: the highest point within half an amu of the mass
  double value;  // the value there
  std::string name;
};

// The gases' masses and names, by mass.
struct GasName {
  int mass;
  const char* name;
};
const std::vector<GasName>& CommonGases();

// Peaks of the common gases in a sweep of count values starting at lowMass with samplesPerAmu
// points per amu: the peaks the peak finder finds above the sweep's noise (in decades when
// logarithmic) at a common gas's mass. Values of 99999 hold no reading and are left out.
// fitted: the gases a composition fit identified by mass; they name the peaks at their masses
// instead of the common names, and name peaks at other masses too.
std::vector<GasPeak> FindGasPeaks(const float* values, std::size_t count, int lowMass,
                                  int samplesPerAmu, bool logarithmic = true,
                                  const std::map<int, std::string>& fitted = {});

}  // namespace ostrimo::ui::graph
