// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/GasLabels.h"

#include <algorithm>
#include <cmath>

#include "ui/view/graph/GraphMath.h"
#include "ui/view/graph/SpectrumReading.h"

namespace ostrimo::ui::graph {

// Holds a fixed table of common gas names and works out where gas labels go on a mass sweep.
// FindGasPeaks turns the raw values into a series, takes the named peaks that FindPeaks reports,
// adds one label for each fitted mass that has a reading, and returns them all sorted by mass.
const std::vector<GasName>& CommonGases() {
  static const std::vector<GasName> gases = {
      {2, "H2"},     {4, "He"},  {12, "C"},   {14, "N"},    {15, "CH3"},
      {16, "O/CH4"}, {17, "OH"}, {18, "H2O"}, {20, "Ar++"}, {22, "CO2++"},
      {28, "N2/CO"}, {32, "O2"}, {40, "Ar"},  {44, "CO2"},
  };
  return gases;
}

std::vector<GasPeak> FindGasPeaks(const float* values, std::size_t count, int lowMass,
                                  int samplesPerAmu, bool logarithmic,
                                  const std::map<int, std::string>& fitted) {
  std::vector<GasPeak> peaks;
  const int spa = std::max(samplesPerAmu, 1);
  std::vector<double> series;
  ToSeries(values, count, series);
  if (series.empty()) return peaks;
  // Point p stands at mass lowMass + (p - first) / spa, first being the point of lowMass.
  const int first = spa - 1 - spa / 2;
  // With lowMass 1 and 8 points per amu, first is 3 and origin 0.625, so point 3 reads exactly
  // mass 1.
  const double origin = lowMass - static_cast<double>(first) / spa;
  for (const Peak& p : FindPeaks(series, 0, series.size() - 1, origin, 1.0 / spa, logarithmic)) {
    // Fitted masses are skipped here because the loop below labels them; otherwise such a mass
    // could get two labels.
    if (!p.gas.empty() && !fitted.count(p.mass))
      peaks.push_back({p.mass, static_cast<int>(p.point), p.height, p.gas});
  }
  // A fit names its gases at their peaks, whether or not the peak finder picked them out.
  for (const auto& [mass, name] : fitted) {
    // At lowMass 1 and 8 points per amu, mass 28 has its centre at point 219 and is searched over
    // 216 to 222. A mass outside the sweep leaves the loop empty and gets no label.
    const long centre = static_cast<long>(mass - lowMass) * spa + first;
    const long reach = (spa - 1) / 2;
    long best = -1;
    for (long i = std::max(0L, centre - reach);
         i <= std::min(static_cast<long>(series.size()) - 1, centre + reach); ++i) {
      if (!std::isnan(series[static_cast<std::size_t>(i)]) &&
          (best < 0 ||
           series[static_cast<std::size_t>(i)] > series[static_cast<std::size_t>(best)]))
        best = i;
    }
    if (best >= 0)
      peaks.push_back({mass, static_cast<int>(best), series[static_cast<std::size_t>(best)], name});
  }
  std::sort(peaks.begin(), peaks.end(),
            [](const GasPeak& a, const GasPeak& b) { return a.mass < b.mass; });
  return peaks;
}

}  // namespace ostrimo::ui::graph
