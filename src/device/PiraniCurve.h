// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Pirani gauge's voltage/pressure curve and the rough-vacuum cutoff voltage derived from it.

#include <array>

namespace ostrimo::device {

struct PiraniPoint {
  float volts;
  float torr;
};

inline constexpr std::array<PiraniPoint, 17> kPiraniCurve = {{
    {0.328f, 0.0001f},
    {0.329f, 0.001f},
    {0.334f, 0.003f},
    {0.341f, 0.006f},
    {0.350f, 0.01f},
    {0.393f, 0.03f},
    {0.455f, 0.06f},
    {0.519f, 0.1f},
    {0.735f, 0.3f},
    {0.977f, 0.65f},
    {1.100f, 1.0f},
    {1.586f, 3.0f},
    {1.997f, 10.0f},
    {2.198f, 30.0f},
    {2.283f, 100.0f},
    {2.312f, 300.0f},
    {2.337f, 760.0f},
}};

// The curve's voltage for a pressure in Torr (limited to the curve's range).
double PiraniCurveVoltage(double torr);

// The gauge voltage of this instrument at 0.03 Torr, scaled from the curve onto the gauge's own
// zero and one-atmosphere voltages.
double PiraniRoughCutoffVoltage(double piraniZero, double pirani1Atm);

}  // namespace ostrimo::device
