// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SampleConversion.h"

#include <cmath>

#include "config/SensorConfiguration.h"
#include "data/IonisationFactor.h"
#include "data/ScanMode.h"
#include "platform/Endian.h"

namespace ostrimo::data {

namespace {

// Turns raw sample words into amperes, Torr or Pascal. The settings are gathered from the
// configuration once, and the constructor reduces them to a scale, divisor and final factor per
// tag, so that each sample needs just a table lookup and a little arithmetic. Calibration samples
// bypass these rules and are scaled by one constant. Both chunk functions pass their results
// through StoredValue.
constexpr double kChargeScale = -1.757861957581561e-14;  // per pF of integrating capacitor
constexpr double kMicroAmps = -1e-6;
constexpr double kTotalCurrentScale = -3.012048192771084e-06;  // -1/332000
constexpr double kCalibrationVolts = 4.586356573522023e-06;
// Has to agree with the 330 eV row of IonisationFactorTable; change both together.
constexpr double kDegasFactor = 2.5;  // F(330 eV)

}  // namespace

ConversionSettings ConversionSettings::From(const config::SensorConfiguration& c) {
  ConversionSettings s;
  const auto& op = c.operatingParameters;
  const auto& cal = c.calibrationParameters;
  s.pressureUnitsId = op.Selections.PressureUnitsId;
  s.logYAxis = c.plotParameters.LogYAxis == 1;
  s.modeCode = op.Selections.ModeCode;
  s.filamentStatus = c.outputs.FilamentStatus;
  s.multiplierEnabled = op.EnableElectronMultiplier != 0;
  s.partialIntegratingCap = cal.PartialIntegratingCap;
  s.totalIntegratingCap = cal.TotalIntegratingCap;
  s.partialSensitivity = cal.PartialSensitivity;
  s.totalSensitivity = cal.TotalSensitivity;
  s.electronEnergy = op.ElectronEnergy;
  s.filamentEmission = op.FilamentEmission;
  s.multiplierScale = op.MultiplierScale;
  return s;
}

SampleConverter::SampleConverter(const ConversionSettings& s) {
  const bool torr = s.pressureUnitsId == config::kIdUnitsTorr;
  const bool pascal = s.pressureUnitsId == config::kIdUnitsPascal;
  const bool pressure = torr || pascal;
  const double post = pascal ? kTorrToPascal : 1.0;

  // Partial pressure: I / (PartialSensitivity * k * g).
  const double k = s.modeCode == kModeDegas ? 20.0 : 1.0;
  // The multiplier's gain is divided out only when it is enabled and the filament status is 3 or
  // 6; otherwise g stays 1.
  const bool multiplied = s.multiplierEnabled && (s.filamentStatus == 3 || s.filamentStatus == 6);
  const double g = multiplied ? s.multiplierScale : 1.0;
  const double partialDivisor = s.partialSensitivity * k * g;
  // Total pressure: I * F(E) / (FilamentEmission * 0.5 * TotalSensitivity * 0.001).
  const double factor = IonisationFactor(s.electronEnergy);
  const double totalDivisor = s.filamentEmission * 0.5 * s.totalSensitivity * 0.001;
  // Total pressure during degas: I * F(330) / (TotalSensitivity * 0.015).
  const double degasDivisor = s.totalSensitivity * 0.015;

  // Builds the rule for one tag. For pressure units the current is divided by the sensitivity term
  // and then taken to the display unit; for other units the divisor and final factor keep their
  // TagRule defaults.
  auto ion = [&](double raw, double pressureFactor, double divisor, bool clamp) {
    TagRule r;
    r.clamp = clamp;
    if (pressure) {
      r.scale = raw * pressureFactor;
      r.divisor = divisor;
      r.post = post;
    } else {
      r.scale = raw;  // ion current in amperes
    }
    return r;
  };
  const double partialCharge = s.partialIntegratingCap * kChargeScale;
  const double totalCharge = s.totalIntegratingCap * kChargeScale;
  // The index is the sample's tag, as Convert looks rules up by it, so this order must not change.
  // Only the two partial pressure rules can clamp.
  rules_[0] = ion(partialCharge, 1.0, partialDivisor, s.logYAxis);
  rules_[1] = ion(kMicroAmps, 1.0, partialDivisor, s.logYAxis);
  rules_[2] = ion(totalCharge, factor, totalDivisor, false);
  rules_[3] = ion(kTotalCurrentScale, factor, totalDivisor, false);
  rules_[4] = ion(totalCharge, kDegasFactor, degasDivisor, false);
  rules_[5] = ion(kTotalCurrentScale, kDegasFactor, degasDivisor, false);
  rules_[6].post = post;  // already Torr: only Torr to Pascal
  rules_[7] = TagRule{};
}

double SampleConverter::Convert(SampleWord word) const {
  const TagRule& r = rules_[static_cast<std::size_t>(word.Tag())];
  // Example for tag 1 in Torr with a partial divisor of 0.001: a value of -3 scales to 3e-6 and
  // gives 0.003, while +3 scales to -3e-6 and becomes 0 if the rule clamps.
  double v = static_cast<double>(word.Value()) * r.scale;
  // On a logarithmic axis a negative (or not comparable) partial current shows as 0.
  if (r.clamp && !(v >= 0.0)) v = 0.0;
  // A divisor of 0, from a zero sensitivity for example, gives infinity or NaN here, which
  // StoredValue later replaces by kNoValue.
  return v / r.divisor * r.post;
}

float SampleConverter::StoredValue(double value) {
  // Narrowed before the test so that a finite double too large for a float is caught too.
  const float f = static_cast<float>(value);
  return std::isfinite(f) ? f : kNoValue;
}

void SampleConverter::ConvertChunk(const std::uint8_t* words, std::size_t n, float* out) const {
  // Each word takes four bytes, so words must hold 4 * n bytes and out must have room for n
  // floats.
  for (std::size_t i = 0; i < n; ++i) out[i] = Store({platform::ReadU32(words + 4 * i)});
}

double ConvertCalibrationSample(SampleWord word) {
  // Uses WholeWord instead of Value and looks up no tag rule, so units and sensitivities have no
  // effect here.
  return static_cast<double>(word.WholeWord()) * kCalibrationVolts;
}

void ConvertCalibrationChunk(const std::uint8_t* words, std::size_t n, float* out) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] =
        SampleConverter::StoredValue(ConvertCalibrationSample({platform::ReadU32(words + 4 * i)}));
  }
}

}  // namespace ostrimo::data
