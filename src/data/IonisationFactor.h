// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Relative ionisation probability by electron energy, used to turn a total ion current into a
// pressure.

#include <array>

namespace ostrimo::data {

struct IonisationFactorRow {
  float energy;  // eV
  float factor;
};

inline constexpr std::array<IonisationFactorRow, 13> IonisationFactorTable = {{
    {11, 250000},
    {12, 50000},
    {13, 25000},
    {14, 11000},
    {15, 1666.7f},
    {20, 33.3f},
    {30, 3.1f},
    {40, 1.5f},
    {50, 1.1f},
    {70, 1.0f},
    {100, 1.0f},
    {150, 1.1f},
    {330, 2.5f},
}};

// F(E): interpolated linearly between the table's rows; 250000 below 11 eV; beyond 150 eV the
// line through the last two rows, extended past 330 eV.
double IonisationFactor(double electronEnergy);

}  // namespace ostrimo::data
