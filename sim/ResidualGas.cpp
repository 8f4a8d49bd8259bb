// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/ResidualGas.h"

#include <cmath>
#include <map>

#include "analysis/CompositionFit.h"
#include "analysis/GasLibrary.h"

namespace ostrimo::sim {

namespace {

constexpr double kHalfWidth = 0.35;  // amu, half width at half height
// The copy built into the program: a user's own library must not change the simulated physics.
constexpr const char* kShippedLibrary = ":/analysis/gases.xml";
constexpr double kAirLeakTorr = 2e-7;

// Flat top, steep flanks and a faint low-mass tail, as a quadrupole at unit resolution shows.
double PeakShape(double offset) {
  const double x = offset / kHalfWidth;
  const double core = std::exp(-std::log(2.0) * x * x * x * x);
  const double tail = offset < 0 ? 0.002 * std::exp(offset / 0.6) : 0.0;
  return core + tail;
}

const analysis::GasLibrary& Library() {
  static const analysis::GasLibrary library = analysis::ReadGasLibraryFile(kShippedLibrary);
  return library;
}

void Add(std::vector<SimGas>& gases, const SimGas& gas) {
  for (SimGas& g : gases) {
    if (g.name == gas.name) {
      g.torr += gas.torr;
      return;
    }
  }
  gases.push_back(gas);
}

// Each gas's fragments as an instrument calibrated for nitrogen at mass 28 reads them.
std::vector<GasPeak> PeaksOf(const std::vector<SimGas>& gases) {
  const analysis::GasLibrary& library = Library();
  const double n2 = analysis::N2BasePeakFraction(library);
  std::map<int, double> byMass;
  for (const SimGas& gas : gases) {
    const analysis::GasEntry* entry = library.Find(gas.name);
    if (!entry) continue;
    for (const analysis::Fragment& f : entry->pattern)
      byMass[f.mass] += gas.torr * analysis::ModelValue(*entry, f.mass, 1, n2);
  }
  std::vector<GasPeak> peaks;
  for (const auto& [mass, torr] : byMass) peaks.push_back({static_cast<double>(mass), torr});
  return peaks;
}

}  // namespace

std::vector<SimGas> ResidualGases() {
  return {{"H2O", 1.17e-7}, {"H2", 6e-8},    {"N2", 4e-8},
          {"O2", 7e-9},     {"CO2", 3.5e-9}, {"Ar", 9e-10}};
}

std::vector<SimGas> AirLeakGases() {
  return {
      {"N2", 0.7808 * kAirLeakTorr}, {"O2", 0.2095 * kAirLeakTorr}, {"Ar", 0.0093 * kAirLeakTorr}};
}

Spectrum::Spectrum(bool airLeak) {
  for (const SimGas& gas : ResidualGases()) Add(gases_, gas);
  if (airLeak) {
    for (const SimGas& gas : AirLeakGases()) Add(gases_, gas);
  }
  peaks_ = PeaksOf(gases_);
}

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
