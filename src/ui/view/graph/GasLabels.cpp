#include "ui/view/graph/GasLabels.h"

#include <algorithm>
#include <cmath>

#include "ui/view/graph/GraphMath.h"

namespace ostrimo::ui::graph {

namespace {

double Median(std::vector<float>& v) {
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), middle, v.end());
  return *middle;
}

}  // namespace

const std::vector<GasName>& CommonGases() {
  static const std::vector<GasName> gases = {
      {2, "H2"},     {4, "He"},  {12, "C"},   {14, "N"},    {15, "CH3"},
      {16, "O/CH4"}, {17, "OH"}, {18, "H2O"}, {20, "Ar++"}, {22, "CO2++"},
      {28, "N2/CO"}, {32, "O2"}, {40, "Ar"},  {44, "CO2"},
  };
  return gases;
}

std::vector<GasPeak> FindGasPeaks(const float* values, std::size_t count, int lowMass,
                                  int samplesPerAmu) {
  std::vector<GasPeak> peaks;
  const int spa = std::max(samplesPerAmu, 1);
  std::vector<float> readings;
  readings.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (values[i] != kNoValue && std::isfinite(values[i])) readings.push_back(values[i]);
  if (readings.size() < 3) return peaks;
  const double median = Median(readings);
  for (auto& r : readings) r = static_cast<float>(std::fabs(r - median));
  const double spread = Median(readings);
  const double threshold = median + 10 * spread;
  // The point of mass m: the one its mass label stands at.
  const int first = spa - 1 - spa / 2;
  for (const auto& gas : CommonGases()) {
    const long centre = first + static_cast<long>(gas.mass - lowMass) * spa;
    const long lo = std::max<long>(centre - spa / 2, 0);
    const long hi = std::min<long>(centre + spa / 2, static_cast<long>(count) - 1);
    if (lo > hi) continue;
    long best = -1;
    for (long j = lo; j <= hi; ++j) {
      const float v = values[j];
      if (v == kNoValue || !std::isfinite(v)) continue;
      if (best < 0 || v > values[best]) best = j;
    }
    if (best >= 0 && values[best] > threshold)
      peaks.push_back({gas.mass, static_cast<int>(best), values[best], gas.name});
  }
  return peaks;
}

}  // namespace ostrimo::ui::graph
