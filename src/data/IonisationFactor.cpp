// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/IonisationFactor.h"

#include <algorithm>

namespace ostrimo::data {

double IonisationFactor(double e) {
  // The first of rows 0 to 11 whose energy is above e, or row 12 when none is.
  const auto first = IonisationFactorTable.begin();
  const auto last = first + 12;
  const auto it = std::upper_bound(
      first, last, e,
      [](double value, const IonisationFactorRow& row) { return value < row.energy; });
  const auto i = static_cast<std::size_t>(it - first);
  if (i == 0) return IonisationFactorTable[0].factor;
  const IonisationFactorRow& lo = IonisationFactorTable[i - 1];
  const IonisationFactorRow& hi = IonisationFactorTable[i];
  return lo.factor + (static_cast<double>(hi.factor) - lo.factor) * (e - lo.energy) /
                         (static_cast<double>(hi.energy) - lo.energy);
}

}  // namespace ostrimo::data
