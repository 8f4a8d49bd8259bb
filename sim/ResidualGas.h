// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The residual gas the simulated instrument looks at: the gases of an unbaked vacuum system
// (water, hydrogen, nitrogen, oxygen, argon, carbon dioxide) at stated partial pressures, each
// seen through its cracking pattern and ionisation probability from the shipped gas library,
// with the flat-topped peak shape of a quadrupole. An air leak adds nitrogen, oxygen and argon
// in air's proportions. Plain values, any thread.

#include <string>
#include <vector>

namespace ostrimo::sim {

struct GasPeak {
  double mass;  // amu
  double torr;  // the reading (nitrogen-equivalent partial pressure)
};

struct SimGas {
  std::string name;  // the gas library's name
  double torr;       // true partial pressure
};

// The residual gas of the simulated vacuum system.
std::vector<SimGas> ResidualGases();
// What a small air leak adds: 78.08 % N2, 20.95 % O2, 0.93 % Ar of its pressure.
std::vector<SimGas> AirLeakGases();

class Spectrum {
 public:
  // The residual gas, with an air leak when airLeak is set.
  explicit Spectrum(bool airLeak = false);

  // Partial pressure seen with the mass filter set to mass (Torr).
  double PressureAt(double mass) const;
  // Sum of the peaks' readings (Torr).
  double TotalPressure() const;
  const std::vector<GasPeak>& Peaks() const { return peaks_; }
  // The gases behind the peaks, each name once.
  const std::vector<SimGas>& Gases() const { return gases_; }

 private:
  std::vector<SimGas> gases_;
  std::vector<GasPeak> peaks_;
};

}  // namespace ostrimo::sim
