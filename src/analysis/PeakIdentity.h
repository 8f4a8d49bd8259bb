// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names a fit gives the peaks of a spectrum: each gas the fit found is named once, at its
// strongest peak, where that peak is mostly its own. Plain function, any thread.

#include <map>
#include <string>
#include <vector>

#include "analysis/CompositionFit.h"

namespace ostrimo::analysis {

// Mass -> the gas whose strongest fragment among the measured masses lies there, where the fit
// credits that gas with at least `share` of what it puts at that mass, the fit accounts for at
// least half of the measured height, and the peak reaches a thousandth of the spectrum's largest.
// Gases the measured masses cannot tell apart are named together ("N2/CO").
std::map<int, std::string> IdentifiedPeaks(const CompositionFitter& fitter,
                                           const CompositionResult& result,
                                           const std::vector<double>& heights, double share = 0.6);

}  // namespace ostrimo::analysis
