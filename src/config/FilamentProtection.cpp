// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/FilamentProtection.h"

#include <cmath>

#include "platform/Format.h"

namespace ostrimo::config {

namespace {

bool Within(double value, double low, double high) {
  return value >= low && value <= high;  // false for NaN
}

}  // namespace

bool EmissionAllowed(double electronEnergy, double emission) {
  // The emission in tenths: a spin value such as 0.7 is 0.7000000000000001 or 0.6999999999999999
  // depending on its steps; the small margin reads both as 7.
  return (std::trunc(electronEnergy) * 0.065454 - 0.581) * 10 > std::trunc(emission * 10 + 1e-9);
}

std::string FilamentProtectionProblem(const OperatingParameters& p) {
  if (!p.Present) return {};
  const double energy = p.ElectronEnergy;
  const double emission = p.FilamentEmission;
  if (!Within(energy, kMinElectronEnergy, kMaxElectronEnergy)) {
    return platform::Format("Electron Energy %.1f eV is outside %.1f to %.1f eV", energy,
                            kMinElectronEnergy, kMaxElectronEnergy);
  }
  if (!Within(emission, kMinEmission, kMaxEmission)) {
    return platform::Format("Filament Emission %.1f mA is outside %.1f to %.1f mA", emission,
                            kMinEmission, kMaxEmission);
  }
  if (!EmissionAllowed(energy, emission)) {
    return platform::Format("Electron Energy %.1f eV is too low for a Filament Emission of %.1f mA",
                            energy, emission);
  }
  return {};
}

}  // namespace ostrimo::config
