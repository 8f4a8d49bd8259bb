// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/ResidualGas.h"

#include <cmath>

namespace ostrimo::sim {

namespace {

constexpr double kHalfWidth = 0.35;  // amu, half width at half height

// Flat top, steep flanks and a faint low-mass tail, as a quadrupole at unit resolution shows.
double PeakShape(double offset) {
  const double x = offset / kHalfWidth;
  const double core = std::exp(-std::log(2.0) * x * x * x * x);
  const double tail = offset < 0 ? 0.002 * std::exp(offset / 0.6) : 0.0;
  return core + tail;
}

}  // namespace

Spectrum::Spectrum()
    : peaks_{{1, 3e-9},  {2, 3e-8},  {12, 1.5e-9}, {14, 2.5e-9}, {16, 4e-9}, {17, 2.5e-8},
             {18, 1e-7}, {28, 4e-8}, {32, 6e-9},   {40, 1e-9},   {44, 4e-9}} {}

double Spectrum::PressureAt(double mass) const {
  double p = 0;
  for (const GasPeak& peak : peaks_) {
    const double offset = mass - peak.mass;
    if (std::fabs(offset) < 4.0) p += peak.torr * PeakShape(offset);
  }
  return p;
}

double Spectrum::TotalPressure() const {
  double p = 0;
  for (const GasPeak& peak : peaks_) p += peak.torr;
  return p;
}

}  // namespace ostrimo::sim
