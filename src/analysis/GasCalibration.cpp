// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/GasCalibration.h"

#include <algorithm>
#include <cmath>

#include "platform/Format.h"

namespace ostrimo::analysis {

// Derives library values from measured peaks. LearnGas scales the heights of a pure gas to percent
// of the strongest and fills a GasEntry, which EntryProblem must accept.
// SensitivityFromKnownPressure fits a sweep with one gas and rescales that gas's sensitivity by
// fitted over known pressure. Both write their result only on success; on refusal they return
// false with *error set. Neither changes the library it is given.
bool LearnGas(const MeasuredPeaks& peaks, const std::string& name, const std::string& date,
              const std::string& serial, const GasLibrary& library, GasEntry* entry,
              std::string* error, double minimumPercent) {
  double top = 0;
  for (const double h : peaks.heights) {
    if (std::isfinite(h)) top = std::max(top, h);
  }
  if (top <= 0) {
    *error = "the sweep has no peak above zero to learn from";
    return false;
  }
  GasEntry e;
  e.name = name;
  const GasEntry* known = library.Find(name);
  e.title = known ? known->title : std::string();
  e.sensitivity = known ? known->sensitivity : 1.0;
  e.learned = date;
  e.serial = serial;
  e.source =
      platform::Format("learned from a sweep on instrument %s on %s", serial.c_str(), date.c_str());
  for (std::size_t i = 0; i < peaks.masses.size(); ++i) {
    // With top 50, a height of 25 gives 50 percent and is kept, while 0.2 gives 0.4 and falls
    // below the default 0.5. A NaN or infinite height, passed over in top, is dropped here as
    // well.
    const double percent = peaks.heights[i] * 100.0 / top;
    if (std::isfinite(percent) && percent >= minimumPercent)
      e.pattern.push_back({peaks.masses[i], percent});
  }
  if (const std::string why = EntryProblem(e); !why.empty()) {
    *error = "cannot learn gas \"" + name + "\": " + why;
    return false;
  }
  *entry = std::move(e);
  return true;
}

bool SensitivityFromKnownPressure(const MeasuredPeaks& peaks, const GasEntry& gas,
                                  const GasLibrary& library, double knownPressure,
                                  double* sensitivity, std::string* error) {
  if (!std::isfinite(knownPressure) || knownPressure <= 0) {
    *error = "the known pressure must be above 0";
    return false;
  }
  // The gas alone, with the library's N2 for the scale of the readings.
  GasLibrary alone;
  alone.gases.push_back(gas);
  // N2 is not added to itself, so the small library does not hold the same gas twice.
  if (const GasEntry* n2 = library.Find("N2"); n2 && gas.name != "N2") alone.gases.push_back(*n2);
  FitOptions options;
  options.gases = {gas.name};
  const CompositionFitter fitter(alone, peaks.masses, options);
  const CompositionResult r = fitter.Fit(peaks.heights);
  if (!r.problem.empty() || r.gases.empty() || r.gases[0].pressure <= 0) {
    *error = "gas \"" + gas.name + "\" shows no fragment in this sweep" +
             (r.problem.empty() ? std::string() : ": " + r.problem);
    return false;
  }
  // A present sensitivity of 0.5, a fitted pressure of 4e-6 and a known one of 2e-6 give 0.5 * 2 =
  // 1.
  const double s = gas.sensitivity * r.gases[0].pressure / knownPressure;
  if (!std::isfinite(s) || s <= 0 || s > kMaxSensitivity) {
    *error = platform::Format("the sensitivity would be %g, outside 0 to %g", s, kMaxSensitivity);
    return false;
  }
  *sensitivity = s;
  return true;
}

}  // namespace ostrimo::analysis
