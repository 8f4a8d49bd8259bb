// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/OperatingParameterBlock.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "config/EnumerationTexts.h"
#include "config/SensorConfiguration.h"
#include "device/PiraniCurve.h"
#include "platform/Endian.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using platform::ReadF32;
using platform::ReadU16;
using platform::ReadU32;
using platform::WriteF32;
using platform::WriteU16;
using platform::WriteU32;

// Turns the sensor configuration into the 172-byte operating block, and the block into bytes and
// log lines. Build first lets the mode set pointsPerAmu and the mass table, then derives the DAC
// laws and source voltages, and last copies or scales the remaining settings. Encode and Decode
// mirror each other at fixed byte offsets, and DumpLines formats the fields that TraceDump logs.
// Build works in place, so a field it skips still holds its earlier value. Computed doubles reach
// integer fields through TruncateTowardZero, so NaN and results beyond 64 bits become 0.
std::int64_t TruncateTowardZero(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!(value > -kLimit && value < kLimit)) return 0;
  return static_cast<std::int64_t>(value);
}

namespace {

constexpr double kVoltsToDac = 25.477849970466625;  // source voltages to DAC counts

std::int32_t I32(double v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateTowardZero(v)));
}
// Keeps the low 16 bits, so -1.0 becomes 65535 and 70000.9 becomes 4464; nothing is clamped to the
// field's range.
std::uint16_t U16(double v) {
  return static_cast<std::uint16_t>(TruncateTowardZero(v));
}
// For integer settings. Callers cast to long long because a plain int would be ambiguous between
// the two overloads.
std::uint16_t U16(long long v) {
  return static_cast<std::uint16_t>(v);
}

// One DAC law: the setting moves linearly with mass between the two calibration points.
struct DacLaw {
  // Change of the setting per point, not per amu.
  float slope;
  float init;
};

// Fits a line through the settings at the two calibration masses; init is its value at mass x.
// With qLow 10, qHigh 50, 10 points per amu, delta 40, x 0.5 and lowCalMass 1, the slope is 40 /
// 400 = 0.1 and init is 10 - 0.5 * 10 * 0.1 = 9.5.
DacLaw ComputeLaw(double qLow, double qHigh, double pointsPerAmu, double delta, double x,
                  int lowCalMass) {
  DacLaw law;
  law.slope = static_cast<float>((qHigh - qLow) / (pointsPerAmu * delta));
  // Uses the slope already rounded to float, so init belongs to the same line as the stored slope.
  law.init = static_cast<float>(qLow + (x - lowCalMass) * pointsPerAmu * law.slope);
  return law;
}

}  // namespace

void OperatingParameterBlock::Build(const config::SensorConfiguration& c) {
  const auto& op = c.operatingParameters;
  const auto& scan = c.scanParameters;
  const auto& cal = c.calibrationParameters;
  const auto& table = c.massTableParameters;
  const int modeCode = op.Selections.ModeCode;

  // The mode decides the first mass or the mass table, and the points per amu of the DAC laws.
  switch (modeCode) {
    case 0:
    case 1:
    case 4:
      // Only entry 0 is replaced; the other entries and samples stay as they were.
      MassTable[0] = U16(static_cast<long long>(scan.LowMass));
      pointsPerAmu = U16(static_cast<long long>(scan.SamplesPerAMU));
      break;
    case 2:
    case 3: {
      // Cleared first, so that a shorter list of masses leaves no entries of the previous build
      // behind.
      MassTable.fill(0);
      ScanSpeedTable.fill(0);
      samples = U16(static_cast<long long>(table.EnabledCount()) * table.Samples);
      pointsPerAmu = 8;
      std::size_t k = 0;
      for (const auto& row : table.Rows) {
        // k advances for enabled rows only, which packs the table: if just the first and third
        // rows are enabled, they fill entries 0 and 1.
        if (!row.Enabled) continue;
        if (k == MassTable.size()) break;  // the controller takes at most 15 masses
        // An enabled row with Mass 0 gets the marker, while slots that no row fills stay 0.
        MassTable[k] = row.Mass == 0 ? kUnusedMass : U16(static_cast<long long>(row.Mass));
        ScanSpeedTable[k] = U16(static_cast<long long>(row.DwellIndex));
        ++k;
      }
      break;
    }
    case 6:
      pointsPerAmu = 8;
      break;
    default:
      break;  // leak detect and unknown modes keep the previous table
  }

  // The emission term: half the emission in mA, limited to 0 ... 10.
  double emissionTerm = op.FilamentEmission * 0.5;
  // Must come before the clamp, which would let NaN through and turn every source voltage below
  // into 0.
  if (std::isnan(emissionTerm)) emissionTerm = 0;
  emissionTerm = std::clamp(emissionTerm, 0.0, 10.0);
  // Common base of the source voltages. An emission of 4 mA gives a term of 2 and m = 159.368;
  // over the whole range of the term m stays between 156.728 and 160.028.
  const double m = 160.72784810126586 - 0.33 * emissionTerm - 0.7;

  const double p = pointsPerAmu;
  const long long s = scan.SamplesPerAMU;
  // At least 1, so equal or reversed calibration masses cannot make the slope's divisor zero or
  // negative.
  const double delta =
      std::max<long long>(static_cast<long long>(cal.HighCalMass) - cal.LowCalMass, 1);
  // The halving is an integer division: 10 samples give 1 - 5/10 = 0.5, 5 samples give 1 - 3/5 =
  // 0.4. With 0 samples x is NaN, and the three init words end up as 0.
  const double x = 1.0 - static_cast<double>((s + 1) / 2) / static_cast<double>(s);

  const DacLaw mass =
      ComputeLaw(cal.LowCalMass * 0.49102848 - cal.LowCalPosition,
                 cal.HighCalMass * 0.49102848 - cal.HighCalPosition, p, delta, x, cal.LowCalMass);
  // The factor is about 13571890, so an init beyond roughly 158.2 either way no longer fits 32
  // signed bits and keeps only its low ones.
  mass_dac_init = I32(mass.init * 414.1812 * 32768);
  mass_dac_slope = I32(mass.slope * 414.1812 * 32768);

  const DacLaw res =
      ComputeLaw(cal.LowCalResolution, cal.HighCalResolution, p, delta, x, cal.LowCalMass);
  // Fixed point with 16 fraction bits: a slope of 0.01 is sent as 655.
  res_dac_init = I32(res.init * 65536.0);
  res_dac_slope = I32(res.slope * 65536.0);

  const DacLaw ion =
      ComputeLaw(cal.LowCalIonEnergy, cal.HighCalIonEnergy, p, delta, x, cal.LowCalMass);
  // Takes in the same 0.33 * term + 0.7 as m. Its factors multiply to about 20057732 per unit of
  // the law, equal to 306.0567 * 65536 in the slope, so a change of scale has to touch both lines.
  ion_en_init =
      I32((2.5 - (0.33 * emissionTerm + ion.init + 0.7) * 0.1868478046859618) * 107347968.0);
  ion_en_slope = I32(ion.slope * 306.0567040756054 * 65536.0);

  mode = U16(static_cast<long long>(modeCode));
  // With m = 159.368 and Focus1 = -20 this is 139.368 * 25.47785, sent as 3550.
  focus1 = U16((op.Focus1 + m) * kVoltsToDac);
  focus2 = U16((m + 2 - static_cast<double>(static_cast<float>(op.ElectronEnergy))) * kVoltsToDac);
  el_en = U16((m - op.ElectronEnergy) * kVoltsToDac);
  sourceWord68 = U16((m + 5 - 145) * kVoltsToDac);
  // Depends on the emission alone and, given the limits of m, stays between 298 and 382.
  sourceWord70 = U16((m - 145) * kVoltsToDac);

  // A disabled multiplier sends 0 whatever voltage is configured; when enabled, 1000 is sent as
  // 1089.
  multiplierVoltage = op.EnableElectronMultiplier ? U16(op.MultiplierVoltage * 1.08927) : 0;
  dac_pwm_step = 400;
  total_offset = U16(static_cast<long long>(cal.TotalAmpOffset));
  partial_offset = U16(static_cast<long long>(cal.PartialAmpOffset));
  // Converts mA to A from the configured emission, not from the limited term: 30 mA gives 0.03
  // although the term stops at 10.
  emission_setpoint = static_cast<float>(op.FilamentEmission * 0.001);
  dwell = U16(static_cast<long long>(scan.Dwell));
  Filament = U16(static_cast<long long>(op.Filament));
  externalIonSupply = U16(static_cast<long long>(cal.ExternalIonSupply));
  // Pascal is converted to Torr, so 100 Pa gives about 0.75; a value in any other unit passes
  // unchanged.
  targetPressureTorr = op.Selections.TargetPressureUnitsId == config::kIdUnitsPascal
                           ? static_cast<float>(op.TargetPressure) * 0.007501875516f
                           : static_cast<float>(op.TargetPressure);
  groundThreshold = U16(cal.GroundThreshold);
  groundThresholdVoltage = static_cast<float>(cal.GroundThresholdVoltage);
  piraniThresholdVoltage = static_cast<float>(cal.PiraniThresholdVoltage);
  fil_prop = static_cast<float>(cal.FilamentControlP);
  fil_integ = static_cast<float>(cal.FilamentControlI);
  fil_deriv = static_cast<float>(cal.FilamentControlD);
  // The namespace is spelled out because the field of the same name hides the function inside this
  // member.
  PiraniRoughCutoffVoltage =
      static_cast<float>(device::PiraniRoughCutoffVoltage(cal.PiraniZero, cal.Pirani1ATM));
  sw_settle_ticks = U16(static_cast<long long>(cal.SWSettleTime));
  rf_settle_ticks = U16(static_cast<long long>(cal.RFSettleTime));
  piraniZero = static_cast<float>(cal.PiraniZero);
  pirani1Atm = static_cast<float>(cal.Pirani1ATM);
  switch (op.Selections.AutoZeroId) {
    case config::kIdAutoZeroOff:
      autozero = 0;
      break;
    case config::kIdAutoZeroPerSample:
      autozero = 1;
      break;
    case config::kIdAutoZeroPerScan:
      autozero = 2;
      break;
    default:
      break;  // an unknown choice keeps the previous setting
  }
  partialIntegratingCap = static_cast<float>(cal.PartialIntegratingCap);
  electronEnergy = static_cast<float>(op.ElectronEnergy);
}

// The offsets are the wire layout and must match Decode. The fields fill all 172 bytes without
// gaps: 32-bit words up to 60, 16-bit words up to 160, then three floats.
std::array<std::uint8_t, kOperatingParameterBlockSize> OperatingParameterBlock::Encode() const {
  std::array<std::uint8_t, kOperatingParameterBlockSize> a{};
  std::uint8_t* b = a.data();
  WriteU32(b + 0, static_cast<std::uint32_t>(mass_dac_init));
  WriteU32(b + 4, static_cast<std::uint32_t>(mass_dac_slope));
  WriteU32(b + 8, static_cast<std::uint32_t>(res_dac_init));
  WriteU32(b + 12, static_cast<std::uint32_t>(res_dac_slope));
  WriteU32(b + 16, static_cast<std::uint32_t>(ion_en_init));
  WriteU32(b + 20, static_cast<std::uint32_t>(ion_en_slope));
  WriteF32(b + 24, fil_prop);
  WriteF32(b + 28, fil_integ);
  WriteF32(b + 32, fil_deriv);
  WriteF32(b + 36, emission_setpoint);
  WriteF32(b + 40, PiraniRoughCutoffVoltage);
  WriteF32(b + 44, piraniZero);
  WriteF32(b + 48, pirani1Atm);
  WriteF32(b + 52, electronEnergy);
  WriteF32(b + 56, partialIntegratingCap);
  WriteU16(b + 60, mode);
  WriteU16(b + 62, focus1);
  WriteU16(b + 64, focus2);
  WriteU16(b + 66, el_en);
  WriteU16(b + 68, sourceWord68);
  WriteU16(b + 70, sourceWord70);
  WriteU16(b + 72, total_offset);
  WriteU16(b + 74, partial_offset);
  WriteU16(b + 76, dwell);
  WriteU16(b + 78, samples);
  WriteU16(b + 80, sw_settle_ticks);
  WriteU16(b + 82, rf_settle_ticks);
  WriteU16(b + 84, dac_pwm_step);
  WriteU16(b + 86, autozero);
  WriteU16(b + 88, Filament);
  // Each table takes 15 * 2 = 30 bytes, so the first ends at 120, where the second begins; more
  // entries would overlap it.
  for (std::size_t i = 0; i < MassTable.size(); ++i) {
    WriteU16(b + 90 + 2 * i, MassTable[i]);
    WriteU16(b + 120 + 2 * i, ScanSpeedTable[i]);
  }
  WriteU16(b + 150, pointsPerAmu);
  WriteU16(b + 152, degasToggle);
  WriteU16(b + 154, multiplierVoltage);
  WriteU16(b + 156, externalIonSupply);
  WriteU16(b + 158, groundThreshold);
  WriteF32(b + 160, groundThresholdVoltage);
  WriteF32(b + 164, piraniThresholdVoltage);
  WriteF32(b + 168, targetPressureTorr);
  return a;
}

// Checks only the pointer and the exact length; field values are taken as received.
bool OperatingParameterBlock::Decode(const std::uint8_t* b, std::size_t length,
                                     OperatingParameterBlock& out) {
  if (b == nullptr || length != kOperatingParameterBlockSize) return false;
  // Filled separately and copied at the end, so out is unchanged when the block is refused.
  OperatingParameterBlock k;
  k.mass_dac_init = static_cast<std::int32_t>(ReadU32(b + 0));
  k.mass_dac_slope = static_cast<std::int32_t>(ReadU32(b + 4));
  k.res_dac_init = static_cast<std::int32_t>(ReadU32(b + 8));
  k.res_dac_slope = static_cast<std::int32_t>(ReadU32(b + 12));
  k.ion_en_init = static_cast<std::int32_t>(ReadU32(b + 16));
  k.ion_en_slope = static_cast<std::int32_t>(ReadU32(b + 20));
  k.fil_prop = ReadF32(b + 24);
  k.fil_integ = ReadF32(b + 28);
  k.fil_deriv = ReadF32(b + 32);
  k.emission_setpoint = ReadF32(b + 36);
  k.PiraniRoughCutoffVoltage = ReadF32(b + 40);
  k.piraniZero = ReadF32(b + 44);
  k.pirani1Atm = ReadF32(b + 48);
  k.electronEnergy = ReadF32(b + 52);
  k.partialIntegratingCap = ReadF32(b + 56);
  k.mode = ReadU16(b + 60);
  k.focus1 = ReadU16(b + 62);
  k.focus2 = ReadU16(b + 64);
  k.el_en = ReadU16(b + 66);
  k.sourceWord68 = ReadU16(b + 68);
  k.sourceWord70 = ReadU16(b + 70);
  k.total_offset = ReadU16(b + 72);
  k.partial_offset = ReadU16(b + 74);
  k.dwell = ReadU16(b + 76);
  k.samples = ReadU16(b + 78);
  k.sw_settle_ticks = ReadU16(b + 80);
  k.rf_settle_ticks = ReadU16(b + 82);
  k.dac_pwm_step = ReadU16(b + 84);
  k.autozero = ReadU16(b + 86);
  k.Filament = ReadU16(b + 88);
  for (std::size_t i = 0; i < k.MassTable.size(); ++i) {
    k.MassTable[i] = ReadU16(b + 90 + 2 * i);
    k.ScanSpeedTable[i] = ReadU16(b + 120 + 2 * i);
  }
  k.pointsPerAmu = ReadU16(b + 150);
  k.degasToggle = ReadU16(b + 152);
  k.multiplierVoltage = ReadU16(b + 154);
  k.externalIonSupply = ReadU16(b + 156);
  k.groundThreshold = ReadU16(b + 158);
  k.groundThresholdVoltage = ReadF32(b + 160);
  k.piraniThresholdVoltage = ReadF32(b + 164);
  k.targetPressureTorr = ReadF32(b + 168);
  out = k;
  return true;
}

namespace {

// The format text is looked up at run time, so the compiler cannot match it against the arguments;
// callers cast them to the type the text expects.
std::string Line(int id, auto... args) {
  return platform::FormatRuntime(platform::StringOrEmpty(id), args...);
}

// The float's bit pattern, not its converted value: 1.0f gives 0x3F800000.
unsigned Bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

}  // namespace

std::vector<std::string> DumpLines(const OperatingParameterBlock& k) {
  std::vector<std::string> lines;
  // Passes the value twice, signed and as its unsigned bit pattern: -1 goes out as -1 and
  // 4294967295.
  auto i32 = [&](int id, std::int32_t v) {
    lines.push_back(Line(id, static_cast<int>(v), static_cast<unsigned>(v)));
  };
  auto u16 = [&](int id, std::uint16_t v) {
    lines.push_back(Line(id, static_cast<unsigned>(v), static_cast<unsigned>(v)));
  };
  i32(900, k.mass_dac_init);
  i32(901, k.mass_dac_slope);
  i32(902, k.res_dac_init);
  i32(903, k.res_dac_slope);
  i32(904, k.ion_en_init);
  i32(905, k.ion_en_slope);
  lines.push_back(Line(906, static_cast<double>(k.fil_prop), Bits(k.fil_prop)));
  lines.push_back(Line(907, static_cast<double>(k.fil_integ), Bits(k.fil_integ)));
  lines.push_back(Line(908, static_cast<double>(k.fil_deriv), Bits(k.fil_deriv)));
  lines.push_back(Line(918, static_cast<double>(k.emission_setpoint), Bits(k.emission_setpoint)));
  lines.push_back(Line(925, static_cast<double>(k.PiraniRoughCutoffVoltage)));
  // Every mode but 6 is labelled MASS_SWEEP, the mass table modes included.
  lines.push_back(Line(909, static_cast<unsigned>(k.mode), static_cast<unsigned>(k.mode),
                       k.mode == 6 ? "CALIBRATION" : "MASS_SWEEP"));
  u16(910, k.focus1);
  u16(911, k.focus2);
  u16(912, k.el_en);
  u16(913, k.total_offset);
  u16(914, k.partial_offset);
  u16(915, k.dwell);
  u16(916, k.samples);
  u16(921, k.dac_pwm_step);
  u16(919, k.autozero);
  u16(920, k.sw_settle_ticks);
  u16(926, k.rf_settle_ticks);
  lines.push_back(Line(924, static_cast<unsigned>(k.Filament)));

  // The whole table for the mass table mode, the first entry for the sweeps and the trend.
  std::size_t entries = 0;
  // Mode 5 and modes above it list no entries.
  if (k.mode == 2) {
    entries = kMassTableEntries;
  } else if (k.mode <= 4) {
    entries = 1;
  }
  for (std::size_t i = 0; i < entries; ++i) {
    lines.push_back(Line(927, static_cast<int>(i), static_cast<unsigned>(k.MassTable[i]),
                         static_cast<unsigned>(k.MassTable[i])));
  }
  for (std::size_t i = 0; i < entries; ++i) {
    lines.push_back(Line(928, static_cast<int>(i), static_cast<unsigned>(k.ScanSpeedTable[i]),
                         static_cast<unsigned>(k.ScanSpeedTable[i])));
  }
  lines.push_back(Line(930, static_cast<unsigned>(k.multiplierVoltage)));
  return lines;
}

void TraceDump(const OperatingParameterBlock& block, QObject* log) {
  for (const std::string& line : DumpLines(block)) {
    // The line is passed as an argument, so a percent sign in it is not taken for a format.
    trace::Log<trace::TraceFormatData>(log, "%s", line.c_str());
  }
}

}  // namespace ostrimo::device
