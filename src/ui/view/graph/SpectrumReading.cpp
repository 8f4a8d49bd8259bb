// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/SpectrumReading.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ui/view/graph/GasLabels.h"

namespace ostrimo::ui::graph {

namespace {

// Scales the median absolute deviation to a normal distribution's standard deviation.
constexpr double kMadToSigma = 1.4826;
// Floors of the spread: a floor of identical values is still a floor, not a field of peaks.
constexpr double kMinDecades = 0.02;
// A share of the largest absolute value, as linear readings have no fixed size.
constexpr double kMinLinearShare = 1e-3;

// Reorders v, which must not be empty. An even count gives the upper of the two middle values: 1,
// 2, 3, 4 gives 3.
double Median(std::vector<double>& v) {
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), middle, v.end());
  return *middle;
}

// The value as the axis spaces it: decades on a logarithmic axis; NaN where the axis has no room.
double Level(double v, bool logarithmic) {
  if (!std::isfinite(v)) return std::nan("");
  if (!logarithmic) return v;
  return v > 0 ? std::log10(v) : std::nan("");
}

}  // namespace

std::optional<std::size_t> SnapToPoint(const std::vector<double>& values, double at) {
  // NaN has to go first, as clamping and rounding it would give no usable index; an infinite
  // position simply clamps to an end.
  if (values.empty() || std::isnan(at)) return std::nullopt;
  const double last = static_cast<double>(values.size() - 1);
  const auto start = static_cast<std::size_t>(std::lround(std::clamp(at, 0.0, last)));
  if (!std::isnan(values[start])) return start;
  // Walk outwards to the nearest value on either side.
  std::optional<std::size_t> below, above;
  // The test comes before the decrement, so the loop runs from start - 1 down to 0 without the
  // unsigned index wrapping.
  for (std::size_t i = start; i-- > 0;)
    if (!std::isnan(values[i])) {
      below = i;
      break;
    }
  for (std::size_t i = start + 1; i < values.size(); ++i)
    if (!std::isnan(values[i])) {
      above = i;
      break;
    }
  // With neither side found, above is empty too and the result is nullopt.
  if (!below) return above;
  if (!above) return below;
  // Distances are taken from the cursor, not from the rounded start. At 4.5 between values at 2
  // and 7 both are 2.5 away and 2 wins, though start is 5.
  const double a = std::clamp(at, 0.0, last);
  return a - static_cast<double>(*below) <= static_cast<double>(*above) - a ? below : above;
}

NoiseLevel EstimateNoise(const std::vector<double>& values, std::size_t first, std::size_t last,
                         bool logarithmic, double k) {
  NoiseLevel n;
  if (values.empty() || first > last) return n;
  last = std::min(last, values.size() - 1);
  std::vector<double> levels;
  levels.reserve(last - first + 1);
  double highest = 0;
  for (std::size_t i = first; i <= last; ++i) {
    const double l = Level(values[i], logarithmic);
    if (std::isnan(l)) continue;
    levels.push_back(l);
    highest = std::max(highest, std::fabs(l));
  }
  if (levels.size() < 3) return n;
  n.median = Median(levels);
  // The levels become distances from the median, so the second Median call gives their typical
  // size. A few high peaks hardly move either median.
  for (double& l : levels) l = std::fabs(l - n.median);
  // With every value at 1e-9 on a logarithmic axis the median is -9 and the spread 0.02, so k = 6
  // puts the threshold at -8.88, about 1.3 times the floor.
  const double floor = logarithmic ? kMinDecades : kMinLinearShare * highest;
  n.spread = std::max(kMadToSigma * Median(levels), floor);
  n.threshold = n.median + k * n.spread;
  n.valid = true;
  return n;
}

std::vector<Peak> FindPeaks(const std::vector<double>& values, std::size_t first, std::size_t last,
                            double keyOrigin, double keyStep, bool logarithmic) {
  std::vector<Peak> peaks;
  if (values.empty() || first > last) return peaks;
  last = std::min(last, values.size() - 1);
  const NoiseLevel noise = EstimateNoise(values, first, last, logarithmic);
  if (!noise.valid) return peaks;
  // A neighbour without a value is lower than any reading.
  const auto level = [&](std::size_t i) {
    const double l = Level(values[i], logarithmic);
    return std::isnan(l) ? -HUGE_VAL : l;
  };
  std::map<int, Peak> byMass;
  for (std::size_t i = first; i <= last; ++i) {
    const double l = level(i);
    // Strictly above: in an all-zero linear stretch the threshold is 0 as well, and no point
    // passes.
    if (!(l > noise.threshold)) continue;
    if (i > 0 && level(i - 1) > l) continue;
    if (i + 1 < values.size() && level(i + 1) >= l) continue;
    const int mass = static_cast<int>(std::lround(keyOrigin + keyStep * static_cast<double>(i)));
    // With origin 1 and step 0.1, points 268 (27.8) and 272 (28.2) both belong to mass 28. The
    // higher one stays, the earlier one if they are equal. Heights are raw values, not decades.
    auto [it, added] = byMass.try_emplace(mass, Peak{i, mass, values[i], {}});
    if (!added && values[i] > it->second.height) it->second = Peak{i, mass, values[i], {}};
  }
  // The map runs in key order, which sorts the result by mass.
  for (auto& [mass, peak] : byMass) {
    peak.gas = GasAtMass(mass);
    peaks.push_back(std::move(peak));
  }
  return peaks;
}

// The first entry with this mass wins, so the order of the table decides between gases that share
// one.
std::string GasAtMass(int mass) {
  for (const auto& g : CommonGases())
    if (g.mass == mass) return g.name;
  return {};
}

}  // namespace ostrimo::ui::graph
