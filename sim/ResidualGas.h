// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The residual gas the simulated instrument looks at: the usual peaks of an unbaked vacuum
// system (hydrogen, water, nitrogen, oxygen, argon, carbon dioxide) with the flat-topped peak
// shape of a quadrupole. Plain values, any thread.

#include <vector>

namespace ostrimo::sim {

struct GasPeak {
  double mass;  // amu
  double torr;  // partial pressure
};

class Spectrum {
 public:
  Spectrum();

  // Partial pressure seen with the mass filter set to mass (Torr).
  double PressureAt(double mass) const;
  // Sum of the partial pressures (Torr).
  double TotalPressure() const;
  const std::vector<GasPeak>& Peaks() const { return peaks_; }

 private:
  std::vector<GasPeak> peaks_;
};

}  // namespace ostrimo::sim
