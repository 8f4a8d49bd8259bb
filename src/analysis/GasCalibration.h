// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Calibration on site: a sweep of one pure gas becomes that gas's pattern, and a known pressure
// of a gas gives its sensitivity. Plain functions, any thread.

#include <string>

#include "analysis/CompositionFit.h"
#include "analysis/GasLibrary.h"

namespace ostrimo::analysis {

// The peaks of a sweep as a library entry named name: heights normalised to the strongest 100,
// peaks below minimumPercent of the strongest (noise) left out. The sensitivity is kept from
// the library's entry of that name when there is one, else 1. Refused (false, *error) when the
// sweep has no peak above zero.
bool LearnGas(const MeasuredPeaks& peaks, const std::string& name, const std::string& date,
              const std::string& serial, const GasLibrary& library, GasEntry* entry,
              std::string* error, double minimumPercent = 0.5);

// The sensitivity that makes a spectrum of the pure gas read knownPressure (same unit as the
// peaks): the fit of the gas alone scales its present sensitivity. Refused when the gas shows
// no fragment on the measured masses or the pressure is not above 0.
bool SensitivityFromKnownPressure(const MeasuredPeaks& peaks, const GasEntry& gas,
                                  const GasLibrary& library, double knownPressure,
                                  double* sensitivity, std::string* error);

}  // namespace ostrimo::analysis
