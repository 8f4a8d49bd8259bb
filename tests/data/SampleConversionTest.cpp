// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of sample words into currents and pressures, against values worked out by hand
// from the formulas; points per sweep and the sample array's resize rules.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/SensorConfiguration.h"
#include "data/IonisationFactor.h"
#include "data/PointsPerSweep.h"
#include "data/PressureText.h"
#include "data/SampleArray.h"
#include "data/SampleConversion.h"
#include "support/TraceCapture.h"

namespace ostrimo::data {
namespace {

// Torr, partial sensitivity 6e-4 A/Torr, total sensitivity 10, 2 mA at 70 eV, capacitors 3 and
// 10 pF, filament on.
ConversionSettings Base() {
  ConversionSettings s;
  s.pressureUnitsId = config::kIdUnitsTorr;
  s.partialIntegratingCap = 3.0;
  s.totalIntegratingCap = 10.0;
  s.partialSensitivity = 6e-4;
  s.totalSensitivity = 10.0;
  s.electronEnergy = 70.0;
  s.filamentEmission = 2.0;
  // Counts only once a test enables the multiplier; until then the expected pressures are not
  // divided by it.
  s.multiplierScale = 1000.0;
  s.filamentStatus = 3;
  return s;
}

TEST(IonisationFactor, TableRowsAndExtrapolation) {
  // From 150 eV upwards the expected factors lie on one line, 1.1 + 1.4 x (energy - 150) / 180:
  // 240 eV gives 1.8 and 330 eV gives 2.5. 400 eV must stay on that line and give about 3.04, not
  // stop at 2.5.
  struct Case {
    double energy, factor;
  } cases[] = {
      {10, 250000}, {11, 250000}, {11.5, 150000}, {70, 1.0},  {85, 1.0},
      {100, 1.0},   {150, 1.1},   {240, 1.8},     {330, 2.5}, {400, 1.1 + 1.4 * 250 / 180}};
  for (const Case& k : cases) {
    // The tolerance is relative because the factors run from 1 to 250000.
    EXPECT_NEAR(IonisationFactor(k.energy), k.factor, k.factor * 1e-6) << k.energy << " eV";
  }
}

TEST(SampleConversion, EveryTagAndUnit) {
  // A measured current is negative for a positive pressure. Partial current -1e-5 becomes 1e-11 A,
  // divided by 6e-4 A/Torr that is 1.667e-8 Torr, and times 133.3 it is 2.222e-6 Pa. On a log axis
  // a negative partial result becomes 0, while a negative total keeps its sign. A degas word gives
  // a sixth of the total pressure for the same reading. Torr values change only for Pascal, and
  // raw values pass through untouched.
  struct Case {
    const char* name;
    float value;
    SampleTag tag;
    int units;
    bool logY;
    double expected;
  } cases[] = {
      {"partial current, Torr", -1e-5f, SampleTag::PartialCurrent, config::kIdUnitsTorr, false,
       1.6666667e-8},
      {"partial current, Pascal", -1e-5f, SampleTag::PartialCurrent, config::kIdUnitsPascal, false,
       2.2216667e-6},
      {"partial current, amperes", -1e-5f, SampleTag::PartialCurrent, config::kIdUnitsIonCurrent,
       false, 1e-11},
      {"partial current, user cal", -1e-5f, SampleTag::PartialCurrent, config::kIdUnitsUserCal,
       false, 1e-11},
      {"negative partial, log axis", 1e-5f, SampleTag::PartialCurrent, config::kIdUnitsTorr, true,
       0.0},
      {"negative partial, log axis, Pa", 1e-5f, SampleTag::PartialCurrent, config::kIdUnitsPascal,
       true, 0.0},
      {"negative partial, log axis, A", 1e-5f, SampleTag::PartialCurrent,
       config::kIdUnitsIonCurrent, true, 0.0},
      {"negative partial, linear axis", 1e-5f, SampleTag::PartialCurrent, config::kIdUnitsTorr,
       false, -1.6666667e-8},
      {"partial charge", -1000.0f, SampleTag::PartialCharge, config::kIdUnitsTorr, false,
       8.7893098e-8},
      {"negative partial charge, log axis", 1000.0f, SampleTag::PartialCharge, config::kIdUnitsTorr,
       true, 0.0},
      {"total charge never clamped", 1000.0f, SampleTag::TotalCharge, config::kIdUnitsTorr, true,
       -1.7578620e-8},
      {"total current, Torr", -0.001f, SampleTag::TotalCurrent, config::kIdUnitsTorr, false,
       3.0120482e-7},
      {"total current, amperes", -0.001f, SampleTag::TotalCurrent, config::kIdUnitsIonCurrent,
       false, 3.0120482e-9},
      {"negative total current, log axis", 0.001f, SampleTag::TotalCurrent, config::kIdUnitsTorr,
       true, -3.0120482e-7},
      {"degas charge", -1000.0f, SampleTag::DegasCharge, config::kIdUnitsTorr, false, 2.9297699e-9},
      {"degas current, Torr", -0.001f, SampleTag::DegasCurrent, config::kIdUnitsTorr, false,
       5.0200803e-8},
      {"degas current, Pascal", -0.001f, SampleTag::DegasCurrent, config::kIdUnitsPascal, false,
       6.6917671e-6},
      {"Torr value, Torr", 2.5e-7f, SampleTag::Torr, config::kIdUnitsTorr, false, 2.5e-7},
      {"Torr value, Pascal", 2.5e-7f, SampleTag::Torr, config::kIdUnitsPascal, false, 3.3325e-5},
      {"Torr value, amperes", 2.5e-7f, SampleTag::Torr, config::kIdUnitsIonCurrent, false, 2.5e-7},
      {"raw value", 42.0f, SampleTag::Raw, config::kIdUnitsPascal, true, 42.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConversionSettings s = Base();
    s.pressureUnitsId = k.units;
    s.logYAxis = k.logY;
    const double v = SampleConverter(s).Convert(SampleWord::Make(k.value, k.tag));
    // The tag occupies the low bits of the float, which shifts the value by less than one part in
    // a million, hence the relative tolerance. Where 0 is expected the tolerance is 0 too, so a
    // clamped value must be exactly 0.
    EXPECT_NEAR(v, k.expected, std::fabs(k.expected) * 2e-6);
  }
}

TEST(SampleConversion, ElectronEnergyScalesTheTotalPressure) {
  // Each result is the 70 eV pressure times the ionisation factor of the energy: at 240 eV
  // 3.012e-7 x 1.8 = 5.422e-7, and at 10 eV 3.012e-7 x 250000 = 0.0753.
  struct Case {
    double energy, expected;
  } cases[] = {{10, 0.0753012},     {70, 3.0120482e-7},  {85, 3.0120482e-7},
               {100, 3.0120482e-7}, {240, 5.4216867e-7}, {400, 9.1700134e-7}};
  for (const Case& k : cases) {
    ConversionSettings s = Base();
    s.electronEnergy = k.energy;
    EXPECT_NEAR(SampleConverter(s).Convert(SampleWord::Make(-0.001f, SampleTag::TotalCurrent)),
                k.expected, k.expected * 2e-6)
        << k.energy << " eV";
  }
}

TEST(SampleConversion, DegasModeAndMultiplier) {
  const SampleWord word = SampleWord::Make(-1e-5f, SampleTag::PartialCurrent);
  // The multiplier scale of 1000 is divided out for filament status 3 and 6, giving 1.667e-11.
  // With status 2 or 5 the pressure stays at 1.667e-8 although the multiplier is enabled, so the
  // converter needs the current filament status as well as the switch.
  struct Case {
    const char* name;
    int mode;
    bool multiplier;
    int filamentStatus;
    double expected;
  } cases[] = {
      {"degas mode divides by 20", 4, false, 3, 8.3333333e-10},
      {"multiplier, filament on", 0, true, 3, 1.6666667e-11},
      {"multiplier, waiting for target pressure", 0, true, 6, 1.6666667e-11},
      {"multiplier, filament waiting for high vacuum", 0, true, 2, 1.6666667e-8},
      {"multiplier, filament asleep", 0, true, 5, 1.6666667e-8},
      {"no multiplier, filament on", 0, false, 3, 1.6666667e-8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConversionSettings s = Base();
    s.modeCode = k.mode;
    s.multiplierEnabled = k.multiplier;
    s.filamentStatus = k.filamentStatus;
    EXPECT_NEAR(SampleConverter(s).Convert(word), k.expected, k.expected * 2e-6);
  }
}

// A divisor of 0 in the configuration gives the no-value marker, never an infinity or NaN.
TEST(SampleConversion, ZeroDivisorsStoreTheNoValueMarker) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so a plain function pointer can hold them. Each one alters a
    // fresh copy of Base, which ties a failure to one setting.
    void (*change)(ConversionSettings&);
    SampleTag tag;
  } cases[] = {
      {"partial sensitivity 0", [](ConversionSettings& s) { s.partialSensitivity = 0; },
       SampleTag::PartialCurrent},
      {"total sensitivity 0", [](ConversionSettings& s) { s.totalSensitivity = 0; },
       SampleTag::TotalCurrent},
      {"emission 0", [](ConversionSettings& s) { s.filamentEmission = 0; }, SampleTag::TotalCharge},
      {"degas, total sensitivity 0", [](ConversionSettings& s) { s.totalSensitivity = 0; },
       SampleTag::DegasCurrent},
      {"multiplier scale 0",
       [](ConversionSettings& s) {
         // Base leaves the multiplier off, and a scale of 0 does no harm then; it has to be
         // enabled for the division to happen. Base already has the filament on.
         s.multiplierEnabled = true;
         s.multiplierScale = 0;
       },
       SampleTag::PartialCharge},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConversionSettings s = Base();
    k.change(s);
    const SampleConverter converter(s);
    // Plain division by 0 would give infinities of both signs for the outer two values and NaN for
    // 0 / 0, so all three kinds of result are covered.
    for (float v : {-1e-5f, 0.0f, 1e-5f}) {
      EXPECT_EQ(converter.Store(SampleWord::Make(v, k.tag)), kNoValue) << v;
    }
    // In amperes nothing is divided: the current stays.
    s.pressureUnitsId = config::kIdUnitsIonCurrent;
    EXPECT_NE(SampleConverter(s).Store(SampleWord::Make(-1e-5f, k.tag)), kNoValue);
  }
  // A word that is not a number, and an overflow of the float range, likewise.
  ConversionSettings pascal = Base();
  pascal.pressureUnitsId = config::kIdUnitsPascal;
  const SampleConverter converter(pascal);
  // All exponent bits are set and the fraction is not zero, so the word is a NaN whatever its low
  // tag bits say.
  EXPECT_EQ(converter.Store({0x7FC00007u}), kNoValue);
  // 3e38 x 133.3 is about 4e40: a double holds it, but a float ends near 3.4e38, so the range has
  // to be checked when the result is narrowed.
  EXPECT_EQ(converter.Store(SampleWord::Make(3e38f, SampleTag::Torr)), kNoValue);
}

TEST(SampleConversion, CalibrationUsesTheWholeWord) {
  const SampleWord word{0x447A0005u};  // 1000.0f with tag bits 5 left in
  // The tag bits add 5 x 2^-14, about 0.0003, to 1000, or three parts in ten million. Of a result
  // near 4.6e-3 that is about 1.4e-9, so a tolerance of 1e-12 shows whether they were kept.
  EXPECT_NEAR(ConvertCalibrationSample(word), 4.586357973e-3, 1e-12);
  // The same word, lowest byte first, as it arrives in a chunk.
  std::uint8_t bytes[4] = {0x05, 0x00, 0x7A, 0x44};
  float out = 0;
  ConvertCalibrationChunk(bytes, 1, &out);
  EXPECT_FLOAT_EQ(out, 4.586357973e-3f);
}

TEST(SampleConversion, ChunkReadsLittleEndianWords) {
  const SampleWord a = SampleWord::Make(-1e-5f, SampleTag::PartialCurrent);
  const SampleWord b = SampleWord::Make(42.0f, SampleTag::Raw);
  std::uint8_t bytes[8];
  // Shifting the bytes out one by one gives the little-endian order on a host of either byte
  // order. The two words carry different tags, so each must be converted by its own.
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::uint8_t>(a.bits >> (8 * i));
    bytes[4 + i] = static_cast<std::uint8_t>(b.bits >> (8 * i));
  }
  float out[2] = {};
  SampleConverter(Base()).ConvertChunk(bytes, 2, out);
  EXPECT_NEAR(out[0], 1.6666667e-8, 1e-14);
  EXPECT_EQ(out[1], 42.0f);
}

TEST(PressureText, UnitWords) {
  // The value is printed as passed, already in the unit the id names; the id only picks the word
  // after it.
  EXPECT_EQ(PressureText(config::kIdUnitsTorr, 3.0120482e-7), "3.012e-07 torr");
  EXPECT_EQ(PressureText(config::kIdUnitsPascal, 4.0150602e-5), "4.015e-05 pa");
  EXPECT_EQ(PressureText(config::kIdUnitsIonCurrent, 3.0120482e-9), "3.012e-09 amps");
  // User calibration has no unit word, and no space is left behind the number.
  EXPECT_EQ(PressureText(config::kIdUnitsUserCal, 3.0120482e-9), "3.012e-09");
  EXPECT_EQ(PiraniText(config::kIdUnitsTorr, 1.2e-3), "1.20e-03 torr");
  EXPECT_EQ(PiraniText(config::kIdUnitsPascal, 0.15996), "1.60e-01 pa");
  EXPECT_EQ(PiraniText(config::kIdUnitsIonCurrent, 1.2e-3), "1.20e-03 torr");  // never amperes
}

config::MassTableRow Row(int enabled, int mass) {
  config::MassTableRow r;
  r.Enabled = enabled;
  r.Mass = mass;
  r.DwellIndex = 0;
  return r;
}

TEST(PointsPerSweep, ByMode) {
  struct Case {
    const char* name;
    int mode;
    // The range 1 to 100 counts both ends, so 100 masses x 10 samples give 1000 points. Bar mode
    // gives 800 for the same range, although 10 samples per amu are set. Mass table and trend take
    // 50 passes over the three enabled rows, 150 points, and calibration gives 100.
    std::uint32_t expected;
  } cases[] = {{"mass sweep", 0, 1000}, {"bar", 1, 800},    {"mass table", 2, 150},
               {"trend", 3, 150},       {"degas", 4, 1000}, {"leak detect", 5, 1000},
               {"calibration", 6, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    config::SensorConfiguration c;
    c.operatingParameters.Selections.ModeCode = k.mode;
    c.scanParameters.LowMass = 1;
    c.scanParameters.HighMass = 100;
    c.scanParameters.SamplesPerAMU = 10;
    c.massTableParameters.Samples = 50;
    c.massTableParameters.Rows = {Row(1, 28), Row(0, 32), Row(1, 18), Row(1, 44)};
    EXPECT_EQ(PointsPerSweep(c), k.expected);
  }
}

TEST(PointsPerSweep, SweepsBeyondSixteenBitsAreRefused) {
  config::SensorConfiguration c;
  c.scanParameters.LowMass = 1;
  c.scanParameters.SamplesPerAMU = 15;
  c.scanParameters.HighMass = 4369;  // 4369 x 15 = 65535: the largest sweep
  test::TraceCapture capture;
  EXPECT_TRUE(SweepSizeSupported(c, nullptr));
  c.scanParameters.HighMass = 4370;  // 65550
  EXPECT_EQ(PointsPerSweep(c), 65550u);
  EXPECT_FALSE(SweepSizeSupported(c, nullptr));
  c.scanParameters.HighMass = -1;  // upside down: below zero
  // The range now counts -1 - 1 + 1 = -1 mass, or -15 points. The count is reported as the largest
  // 32-bit value, not as a wrapped -15 (0xFFFFFFF1), while the message still shows the signed
  // number.
  EXPECT_EQ(PointsPerSweep(c), 0xFFFFFFFFu);
  EXPECT_FALSE(SweepSizeSupported(c, nullptr));
  const auto messages = capture.Messages();
  // Two refusals, two messages: the accepted sweep of 65535 points must not leave one.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0],
            "The sweep would have 65550 points; the controller takes at most 65535. Reduce the "
            "mass range, the samples per amu or the mass table passes");
  EXPECT_EQ(messages[1],
            "The sweep would have -15 points; the controller takes at most 65535. Reduce the "
            "mass range, the samples per amu or the mass table passes");
}

TEST(SampleArray, ResizeRules) {
  SampleArray a;
  a.Resize(3);
  a[0] = 1;
  a[1] = 2;
  a[2] = 3;
  // Growing keeps the old values and fills the new places with 0; shrinking keeps the values that
  // still fit.
  a.Resize(5);
  EXPECT_EQ(a.Size(), 5u);
  EXPECT_EQ(a[2], 3.0f);
  EXPECT_EQ(a[4], 0.0f);
  a.Resize(2);
  EXPECT_EQ(a[1], 2.0f);
  a.ResizeForSweep(65536 + 7);  // the length is a 16-bit quantity
  // 65543 keeps only its low 16 bits, 65543 - 65536 = 7.
  EXPECT_EQ(a.Size(), 7u);
  EXPECT_EQ(a[0], 1.0f);
  a.Zero();
  EXPECT_EQ(a[0], 0.0f);
  a.Resize(0);
  // Size 0 must give the memory back as well, not just empty the array.
  EXPECT_EQ(a.Capacity(), 0u);
}

}  // namespace
}  // namespace ostrimo::data
