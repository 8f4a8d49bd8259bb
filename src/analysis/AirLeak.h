// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "air leak?" indicator: nitrogen, oxygen and argon standing above their background in the
// proportions of air (N2:O2 about 3.7:1, Ar about 1.2 % of N2, by the fit's partial pressures,
// which are corrected for each gas's ionisation probability). Plain functions, any thread.

#include <string>

#include "analysis/CompositionFit.h"

namespace ostrimo::analysis {

struct AirLeakLimits {
  double n2PerO2Low = 2.8, n2PerO2High = 4.8;      // air: 3.73
  double arPerN2Low = 0.007, arPerN2High = 0.018;  // air: 0.0120
  double significance = 3;  // each gas's excess must exceed this many standard uncertainties
};

struct AirLeakCheck {
  bool on = false;
  double n2PerO2 = 0;  // of the excess over the background; 0 when there is no oxygen
  double arPerN2 = 0;  // 0 when there is no nitrogen
  std::string text;    // what was seen, for a tooltip or a log line
};

// background: an earlier result of the same system without the leak, or null (no background:
// the whole amounts count).
AirLeakCheck CheckAirLeak(const CompositionResult& result,
                          const CompositionResult* background = nullptr,
                          const AirLeakLimits& limits = {});

}  // namespace ostrimo::analysis
