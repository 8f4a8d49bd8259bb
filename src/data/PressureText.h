// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the total and Pirani pressure readouts.

#include <string>

namespace ostrimo::data {

// "%.3e %s" with "amps", "torr" or "pa" by the pressure units; "%.3e" alone for other units.
std::string PressureText(int pressureUnitsId, double value);

// "%.2e %s" with "pa" for Pascal units and "torr" otherwise (never amperes).
std::string PiraniText(int pressureUnitsId, double value);

}  // namespace ostrimo::data
