// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/GasLabels.h"

#include <algorithm>
#include <cmath>

#include "ui/view/graph/GraphMath.h"
#include "ui/view/graph/SpectrumReading.h"

namespace ostrimo::ui::graph {

const std::vector<GasName>& CommonGases() {
  static const std::vector<GasName> gases = {
      {2, "H2"},     {4, "He"},  {12, "C"},   {14, "N"},    {15, "CH3"},
      {16, "O/CH4"}, {17, "OH"}, {18, "H2O"}, {20, "Ar++"}, {22, "CO2++"},
      {28, "N2/CO"}, {32, "O2"}, {40, "Ar"},  {44, "CO2"},
  };
  return gases;
}

std::vector<GasPeak> FindGasPeaks(const float* values, std::size_t count, int lowMass,
                                  int samplesPerAmu, bool logarithmic) {
  std::vector<GasPeak> peaks;
  const int spa = std::max(samplesPerAmu, 1);
  std::vector<double> series;
  ToSeries(values, count, series);
  if (series.empty()) return peaks;
  // Point p stands at mass lowMass + (p - first) / spa, first being the point of lowMass.
  const double first = spa - 1 - spa / 2;
  const double origin = lowMass - first / spa;
  for (const Peak& p : FindPeaks(series, 0, series.size() - 1, origin, 1.0 / spa, logarithmic))
    if (!p.gas.empty()) peaks.push_back({p.mass, static_cast<int>(p.point), p.height, p.gas});
  return peaks;
}

}  // namespace ostrimo::ui::graph
