// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/AirLeak.h"

#include "platform/Format.h"

namespace ostrimo::analysis {

namespace {

// Decides whether a fitted composition looks like air. The excess over the background is taken gas
// by gas, and the ratios are formed only when nitrogen, oxygen and argon are all significant; a
// failed fit or a missing gas returns early with the indicator off and the reason in the text.
const GasAmount* Find(const CompositionResult& r, const char* name) {
  for (const GasAmount& g : r.gases) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

// The amount above the background, or nothing when the gas is not fitted or not significant.
bool Excess(const CompositionResult& r, const CompositionResult* background, const char* name,
            double significance, double* excess) {
  const GasAmount* g = Find(r, name);
  if (!g) return false;
  const GasAmount* b = background ? Find(*background, name) : nullptr;
  *excess = g->pressure - (b ? b->pressure : 0);
  // With significance 3 and uncertainty 1, an amount of 5 over a background of 1 passes (4 > 3);
  // over 3 it fails (2 < 3).
  return *excess > 0 && *excess > significance * g->uncertainty;
}

}  // namespace

AirLeakCheck CheckAirLeak(const CompositionResult& result, const CompositionResult* background,
                          const AirLeakLimits& limits) {
  AirLeakCheck check;
  if (!result.problem.empty()) {
    check.text = "no fit: " + result.problem;
    return check;
  }
  double n2 = 0, o2 = 0, ar = 0;
  const double k = limits.significance;
  const bool hasN2 = Excess(result, background, "N2", k, &n2);
  const bool hasO2 = Excess(result, background, "O2", k, &o2);
  const bool hasAr = Excess(result, background, "Ar", k, &ar);
  if (!hasN2 || !hasO2 || !hasAr) {
    check.text = "nitrogen, oxygen and argon do not all stand clearly above the background";
    return check;
  }
  // Excess returned true for all three, so both divisors are above zero. Excesses of 37, 10 and
  // 0.444 give 3.7 and 0.012, inside the default limits.
  check.n2PerO2 = n2 / o2;
  check.arPerN2 = ar / n2;
  check.on = check.n2PerO2 >= limits.n2PerO2Low && check.n2PerO2 <= limits.n2PerO2High &&
             check.arPerN2 >= limits.arPerN2Low && check.arPerN2 <= limits.arPerN2High;
  check.text = platform::Format("N2:O2 %.1f:1, Ar %.2f %% of N2 (air: 3.7:1, 1.2 %%)",
                                check.n2PerO2, 100 * check.arPerN2);
  return check;
}

}  // namespace ostrimo::analysis
