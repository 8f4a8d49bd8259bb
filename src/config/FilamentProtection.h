// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The limits that protect the ion source's filament: the ranges of electron energy and emission
// and the emission each electron energy allows. The operating parameters page enforces them
// while the user types; the instrument checks them again before any operating parameters go to
// the controller, so that a configuration file, a headless run or a page shown in red cannot
// reach the filament with values the page refuses. Pure functions; any thread.

#include <string>

#include "config/SensorConfiguration.h"

namespace ostrimo::config {

inline constexpr double kMinElectronEnergy = 10.0;  // eV
inline constexpr double kMaxElectronEnergy = 150.0;
inline constexpr double kMinEmission = 0.1;  // mA
inline constexpr double kMaxEmission = 4.0;

// Whether the emission (mA) may run at the electron energy (eV): below some energy the
// filament would have to be driven harder than it survives for the emission asked.
bool EmissionAllowed(double electronEnergy, double emission);

// Empty when the operating parameters keep the filament's limits, else a sentence saying which
// one they break. A configuration without operating parameters keeps them.
std::string FilamentProtectionProblem(const OperatingParameters& parameters);

}  // namespace ostrimo::config
