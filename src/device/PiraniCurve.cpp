// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/PiraniCurve.h"

namespace ostrimo::device {

// Interpolates linearly between the points of the curve table, whose pressures must stay in rising
// order for the search to work, and rescales one curve voltage to a particular gauge.
double PiraniCurveVoltage(double torr) {
  // The curve is held in single precision; so is the pressure compared with it.
  float p = static_cast<float>(torr);
  // The negated test also catches a value that is not a number, which ends up at the lower limit.
  if (!(p > 0.0001f)) p = 0.0001f;
  if (!(p < 760.0f)) p = 760.0f;
  std::size_t i = 0;
  while (i + 1 < kPiraniCurve.size() && kPiraniCurve[i].torr < p) ++i;
  if (i == 0) return kPiraniCurve[0].volts;
  const PiraniPoint& lo = kPiraniCurve[i - 1];
  const PiraniPoint& hi = kPiraniCurve[i];
  // For 0.02 Torr the neighbours are 0.01 and 0.03, giving 0.350 + 0.043 / 2, about 0.3715.
  return lo.volts + (static_cast<double>(hi.volts) - lo.volts) *
                        (static_cast<double>(p) - lo.torr) /
                        (static_cast<double>(hi.torr) - lo.torr);
}

double PiraniRoughCutoffVoltage(double piraniZero, double pirani1Atm) {
  const double v = PiraniCurveVoltage(0.03);
  const double first = kPiraniCurve.front().volts;
  const double last = kPiraniCurve.back().volts;
  // With a zero of 0.3 and 2.3 at one atmosphere, the result is about 0.365.
  return piraniZero + (pirani1Atm - piraniZero) * (v - first) / (last - first);
}

}  // namespace ostrimo::device
