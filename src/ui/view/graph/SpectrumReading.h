// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading values off a graph: the data point nearest a cursor, the noise level of a stretch of a
// spectrum and the peaks that stand out from it (one per integer mass, named where a common gas
// has its peak there). Pure functions; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ostrimo::ui::graph {

// The point with a value (not NaN) nearest to position `at` (in points, fractional), searching
// the whole series: a cursor beyond either end takes the end's nearest point with a value, a
// cursor over a gap the nearer of its edges (the lower one on a tie). nullopt when no point of
// the series has a value.
std::optional<std::size_t> SnapToPoint(const std::vector<double>& values, double at);

// A robust noise level of values (NaN ignored; on a logarithmic axis only positive values, taken
// as decades): the median, the spread (1.4826 x the median absolute deviation, never below a
// small floor so a flat floor still has one) and the threshold median + k x spread. In decades
// when logarithmic.
struct NoiseLevel {
  double median = 0;
  double spread = 0;
  double threshold = 0;
  bool valid = false;  // too few values to tell
};
inline constexpr double kPeakSigmas = 6;
NoiseLevel EstimateNoise(const std::vector<double>& values, std::size_t first, std::size_t last,
                         bool logarithmic, double k = kPeakSigmas);

struct Peak {
  std::size_t point;
  int mass;  // the key rounded to the nearest integer
  double height;
  std::string gas;  // the common gas with its peak at this mass, or empty
};

// Local maxima of values[first .. last] (inclusive, clamped to the series) that stand above the
// noise of that stretch, keyed origin + point x step: at most one per integer mass (its highest),
// sorted by mass. Neighbours outside the stretch still count, so a flank cut off by its edge is
// no peak.
std::vector<Peak> FindPeaks(const std::vector<double>& values, std::size_t first, std::size_t last,
                            double keyOrigin, double keyStep, bool logarithmic);

// The name of the common gas with its main peak or a main fragment at mass, or empty.
std::string GasAtMass(int mass);

}  // namespace ostrimo::ui::graph
