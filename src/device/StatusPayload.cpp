// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/StatusPayload.h"

#include <bit>
#include <cmath>

#include "config/SensorConfiguration.h"
#include "platform/Endian.h"

namespace ostrimo::device {

using platform::ReadF32;
using platform::ReadU16;
using platform::ReadU32;
using platform::WriteF32;
using platform::WriteU16;
using platform::WriteU32;

// Moves the status payload between its byte layout and StatusPayload, then scales the fields into
// config::Outputs. Decode refuses a null pointer or a short buffer and ignores bytes beyond the
// payload. Encode writes the same offsets, so the two must change together. Several fields stay
// raw 32-bit words through both, and DecodeReadBack is where their bits are read as floats. It
// overwrites its outputs in place, and some steps use results stored just before, so their order
// matters.
std::optional<StatusPayload> StatusPayload::Decode(const std::uint8_t* b, std::size_t length) {
  if (b == nullptr || length < kStatusPayloadSize) return std::nullopt;
  StatusPayload s;
  s.groundReference = static_cast<std::int32_t>(ReadU32(b + 0));
  s.referenceVoltage = static_cast<std::int32_t>(ReadU32(b + 4));
  s.source2Current = ReadF32(b + 8);
  s.source1Current = ReadF32(b + 12);
  s.rfAmpVoltage = ReadF32(b + 16);
  s.piraniTemp = ReadU32(b + 20);
  s.piraniCorr = ReadU32(b + 24);
  s.piraniPress = ReadU32(b + 28);
  s.degasCurrent = ReadF32(b + 32);
  s.dcPlusFB = ReadU32(b + 36);
  s.focus2 = ReadF32(b + 40);
  s.dcMinusFB = ReadU32(b + 44);
  s.electronicsTemperature = ReadF32(b + 48);
  s.focus1 = ReadF32(b + 52);
  s.powerSupply = ReadF32(b + 60);
  // Kept as a raw word because its bit 0 selects the scale in DecodeReadBack.
  s.totalPressureWord = ReadU32(b + 64);
  s.filamentCurrent = ReadF32(b + 68);
  s.sensorTemperature = ReadU32(b + 72);
  s.piraniPressureOut = ReadU32(b + 76);
  s.filamentDacA = ReadU16(b + 84);
  s.filamentDacB = ReadU16(b + 86);
  s.filamentDacCoarse = ReadU16(b + 88);
  s.filamentDacFine = ReadU16(b + 90);
  return s;
}

std::array<std::uint8_t, kStatusPayloadSize> StatusPayload::Encode() const {
  // Zero-filled, because no field covers bytes 56 to 59 and 80 to 83. Decode skips them, so
  // whatever a received payload held there is not reproduced.
  std::array<std::uint8_t, kStatusPayloadSize> a{};
  std::uint8_t* b = a.data();
  WriteU32(b + 0, static_cast<std::uint32_t>(groundReference));
  WriteU32(b + 4, static_cast<std::uint32_t>(referenceVoltage));
  WriteF32(b + 8, source2Current);
  WriteF32(b + 12, source1Current);
  WriteF32(b + 16, rfAmpVoltage);
  WriteU32(b + 20, piraniTemp);
  WriteU32(b + 24, piraniCorr);
  WriteU32(b + 28, piraniPress);
  WriteF32(b + 32, degasCurrent);
  WriteU32(b + 36, dcPlusFB);
  WriteF32(b + 40, focus2);
  WriteU32(b + 44, dcMinusFB);
  WriteF32(b + 48, electronicsTemperature);
  WriteF32(b + 52, focus1);
  WriteF32(b + 60, powerSupply);
  WriteU32(b + 64, totalPressureWord);
  WriteF32(b + 68, filamentCurrent);
  WriteU32(b + 72, sensorTemperature);
  WriteU32(b + 76, piraniPressureOut);
  WriteU16(b + 84, filamentDacA);
  WriteU16(b + 86, filamentDacB);
  WriteU16(b + 88, filamentDacCoarse);
  WriteU16(b + 90, filamentDacFine);
  return a;
}

namespace {

constexpr double kAdcVolts = 4.882813082076678e-07;
constexpr double kFocusScale = 64.29113924050634;

// Reinterprets the bits and does not convert the number: 0x3F800000 becomes 1.0.
float Bits(std::uint32_t u) {
  return std::bit_cast<float>(u);
}

// The filament current limited to -10 ... 5 (not a number counts as -10), never exactly 0.
double LimitedFilamentCurrent(float g) {
  double v = g;
  // The explicit test is needed because a value that is not a number fails both range comparisons
  // and would pass through.
  if (std::isnan(v) || v < -10.0) v = -10.0;
  if (v > 5.0) v = 5.0;
  // The result is used as a divisor, so zero is replaced by a tiny positive current.
  if (v == 0.0) v = 0.00001;
  return v;
}

}  // namespace

void DecodeReadBack(const StatusPayload& s, double totalIntegratingCap, config::Outputs& r) {
  r.GroundReference = static_cast<float>(s.groundReference * kAdcVolts);
  r.ReferenceVoltage = static_cast<float>(s.referenceVoltage * kAdcVolts);
  r.Source2Current = static_cast<float>(s.source2Current * 1000.0);
  r.Source1Current = static_cast<float>(s.source1Current * 1000.0);
  // A second source current below a tenth of the first is not trusted: both show half the first.
  if (r.Source1Current * 0.1 > r.Source2Current) {
    // With 2.0 and 0.1 the test compares 0.2 with 0.1, and both become 1.0. The right side is
    // computed before either field is overwritten.
    r.Source1Current = r.Source2Current = static_cast<float>(r.Source1Current * 0.5);
  }
  r.RFAmpVoltage = static_cast<float>(s.rfAmpVoltage * 9.392857142857142);
  r.PiraniTemp = Bits(s.piraniTemp);
  r.PiraniCorr = Bits(s.piraniCorr);
  r.PiraniPress = Bits(s.piraniPress);
  r.DegasCurrent = static_cast<float>(s.degasCurrent * 1000.0);
  r.DCPlusFB = Bits(s.dcPlusFB);
  r.DCMinusFB = Bits(s.dcMinusFB);
  // Uses the payload's own first source current, not the output field, which by now is multiplied
  // by 1000 and perhaps halved. At 0.001 the offset is about 159.70, so a focus reading of 2.0
  // comes out near -31.1.
  const double d = 160.72784810126586 - 330.0 * s.source1Current - 0.7;
  r.Focus2 = static_cast<float>(s.focus2 * kFocusScale - d);
  r.Focus1 = static_cast<float>(s.focus1 * kFocusScale - d);
  // A reading of 0.6 gives 0 and 0.85 gives 25.
  r.ElectronicsTemperature = static_cast<float>((s.electronicsTemperature - 0.6) * 100.0);
  r.PowerSupply = static_cast<float>(s.powerSupply * 12.265822784810128);

  const double word = Bits(s.totalPressureWord);
  // Bit 0 of the raw word chooses the factor, and only the even case depends on
  // totalIntegratingCap. The flag stays in the float as its lowest mantissa bit, so it barely
  // alters the value.
  r.BACurrent = static_cast<float>((s.totalPressureWord & 1u)
                                       ? word * -3.012048192771084e-06
                                       : word * totalIntegratingCap * -1.757861957581561e-14);

  r.SensorTemperature = Bits(s.sensorTemperature);
  r.PiraniPressureOut = Bits(s.piraniPressureOut);
  r.FilamentDACCoarse = s.filamentDacCoarse;
  r.FilamentDACFine = s.filamentDacFine;

  const double a = s.filamentDacA;
  const double b = s.filamentDacB;
  r.FilamentPWM = static_cast<float>(b * 0.0033333333333333335 + a * 0.5208333333333333);
  // The sum is formed in single precision before it widens to double; doing it in double would
  // shift the last digits of the voltage. With A at 100 and B at 30, e is about 100.1 and the
  // voltage about 1.037.
  const double e = static_cast<float>(static_cast<float>(s.filamentDacB) * 0.0033333334f +
                                      static_cast<float>(s.filamentDacA));
  r.FilamentVoltage = static_cast<float>(e * (0.000061 * e + 0.004) + 0.025);
  // Needs the voltage stored just above. With both DAC words and the current at 0, this is 0.025 /
  // 0.00001, about 2500; a negative current gives a negative resistance.
  r.FilamentResistance =
      static_cast<float>(r.FilamentVoltage / LimitedFilamentCurrent(s.filamentCurrent));
}

}  // namespace ostrimo::device
