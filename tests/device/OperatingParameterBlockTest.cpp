// SPDX-License-Identifier: GPL-3.0-or-later
// The operating parameter block against values worked out by hand from the DAC laws, the Pirani
// curve and the mode rules (independently of the code under test), and its dump lines as text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigStrings.h"
#include "config/SensorConfiguration.h"
#include "device/OperatingParameterBlock.h"
#include "support/TraceCapture.h"

namespace ostrimo::device {
namespace {

using config::MassTableRow;
using config::SensorConfiguration;

// Field access on the encoded bytes, written out here so that the test does not lean on the
// block's own decoder.
struct Bytes {
  std::array<std::uint8_t, kOperatingParameterBlockSize> b;
  std::int32_t I32(std::size_t at) const {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
  }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
  }
  float F32(std::size_t at) const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(I32(at)));
  }
  std::string Hex() const {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t v : b) {
      s += digits[v >> 4];
      s += digits[v & 15];
    }
    return s;
  }
};

Bytes Build(const SensorConfiguration& c) {
  OperatingParameterBlock block;
  block.Build(c);
  return {block.Encode()};
}

// The values a new sensor window's pages show, with calibration points that exercise every term.
SensorConfiguration Typical() {
  SensorConfiguration c;
  auto& op = c.operatingParameters;
  op.Focus1 = -18;
  op.ElectronEnergy = 70.0;
  op.FilamentEmission = 2.0;
  op.Filament = 1;
  auto& scan = c.scanParameters;
  scan.LowMass = 1;
  scan.HighMass = 100;
  scan.SamplesPerAMU = 10;
  auto& cal = c.calibrationParameters;
  cal.LowCalMass = 1;
  cal.HighCalMass = 100;
  cal.LowCalPosition = 0.25;
  cal.HighCalPosition = -0.4;
  cal.LowCalResolution = 580;
  cal.HighCalResolution = 600;
  cal.LowCalIonEnergy = 5.0;
  cal.HighCalIonEnergy = 6.0;
  cal.TotalAmpOffset = 12;
  cal.PartialAmpOffset = 34;
  cal.SWSettleTime = 7;
  cal.RFSettleTime = 5;
  cal.PartialIntegratingCap = 3.0;
  return c;
}

MassTableRow Row(int enabled, int mass, int dwell) {
  MassTableRow r;
  r.Enabled = enabled;
  r.Mass = mass;
  r.DwellIndex = dwell;
  return r;
}

SensorConfiguration MassTableMode() {
  SensorConfiguration c = Typical();
  c.operatingParameters.Selections.ModeCode = 2;
  c.massTableParameters.Samples = 5;
  c.massTableParameters.Rows = {Row(1, 28, 3), Row(0, 32, 5), Row(1, 0, 9), Row(1, 44, 17)};
  return c;
}

TEST(OperatingParameterBlock, DefaultConfigurationEncodesToTheExpectedBytes) {
  // A configuration as constructed: mode 0, no emission, calibration points both at mass 0
  // (difference raised to 1), PiraniZero 0.33 and Pirani1ATM 2.2, target 1e-7 Torr.
  EXPECT_EQ(Build(SensorConfiguration{}).Hex(),
            "00000000000000000000000000000000"  // mass, resolution laws
            "a3c2280f00000000"                  // ion_en_init, slope
            "00401cc800401c4600000000"          // P, I, D
            "00000000faefc73e"                  // emission, cutoff
            "c3f5a83ecdcc0c400000000000000000"  // zero, 1 atm, energy, cap
            "0000ed0f2010ed0ffe017e0100000000"  // mode ... offsets
            "010000000000000090010000"          // dwell ... autozero
            "0000"                              // Filament
            "000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000"
            "0100000000000000"            // P, degas, mult, ext
            "3200"                        // ground threshold
            "0ad7a33b6666e63e95bfd633");  // thresholds, target
}

TEST(OperatingParameterBlock, TypicalConfigurationFields) {
  const Bytes b = Build(Typical());
  EXPECT_EQ(b.I32(0), -105434);
  EXPECT_EQ(b.I32(4), 675329);
  EXPECT_EQ(b.I32(8), 38004260);
  EXPECT_EQ(b.I32(12), 1323);
  EXPECT_EQ(b.I32(16), 147523099);
  EXPECT_EQ(b.I32(20), 20260);
  EXPECT_FLOAT_EQ(b.F32(24), -160000.0f);
  EXPECT_FLOAT_EQ(b.F32(28), 10000.0f);
  EXPECT_FLOAT_EQ(b.F32(36), 0.002f);
  EXPECT_NEAR(b.F32(40), 0.3905, 0.0001);  // Pirani rough cutoff for 0.33 V and 2.2 V
  EXPECT_FLOAT_EQ(b.F32(52), 70.0f);
  EXPECT_FLOAT_EQ(b.F32(56), 3.0f);
  EXPECT_EQ(b.U16(60), 0);
  EXPECT_EQ(b.U16(62), 3610);  // (-18 + m) x 25.4778..., m = 160.7278... - 0.33 - 0.7
  EXPECT_EQ(b.U16(64), 2336);
  EXPECT_EQ(b.U16(66), 2285);
  EXPECT_EQ(b.U16(68), 501);
  EXPECT_EQ(b.U16(70), 374);
  EXPECT_EQ(b.U16(72), 12);
  EXPECT_EQ(b.U16(74), 34);
  EXPECT_EQ(b.U16(76), 1);  // dwell
  EXPECT_EQ(b.U16(78), 0);  // samples: the document's to set
  EXPECT_EQ(b.U16(80), 7);
  EXPECT_EQ(b.U16(82), 5);
  EXPECT_EQ(b.U16(84), 400);
  EXPECT_EQ(b.U16(86), 0);    // AutoZero "Off"
  EXPECT_EQ(b.U16(88), 1);    // Filament
  EXPECT_EQ(b.U16(90), 1);    // MassTable[0] = LowMass
  EXPECT_EQ(b.U16(150), 10);  // P = SamplesPerAMU
  EXPECT_EQ(b.U16(154), 0);   // multiplier disabled
  EXPECT_EQ(b.U16(158), 50);
  EXPECT_FLOAT_EQ(b.F32(160), 0.005f);
  EXPECT_FLOAT_EQ(b.F32(164), 0.45f);
  EXPECT_FLOAT_EQ(b.F32(168), 1e-7f);
}

// The DAC laws under the edge cases of the calibration and sampling.
TEST(OperatingParameterBlock, DacLaws) {
  struct Case {
    const char* name;
    int samplesPerAmu;
    int lowCalMass, highCalMass;
    std::int32_t expected[6];  // mass init, slope, res init, slope, ion init, slope
  } cases[] = {
      {"S=1, x=0", 1, 1, 100, {-3482080, 6753292, 37997640, 13239, 147624395, 202603}},
      {"S=10, x=0.5", 10, 1, 100, {-105434, 675329, 38004260, 1323, 147523099, 20260}},
      {"S=3, x=1/3", 3, 1, 100, {-1230983, 2251097, 38002052, 4413, 147556861, 67534}},
      {"LowCalMass = HighCalMass",
       10,
       28,
       28,
       {-59393331, 882172, 1966080, 131072, 699009429, 2005773}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SensorConfiguration c = Typical();
    c.scanParameters.SamplesPerAMU = k.samplesPerAmu;
    c.calibrationParameters.LowCalMass = k.lowCalMass;
    c.calibrationParameters.HighCalMass = k.highCalMass;
    const Bytes b = Build(c);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.I32(4 * i), k.expected[i]) << "field " << i;
    EXPECT_EQ(b.U16(150), k.samplesPerAmu);
  }
}

TEST(OperatingParameterBlock, EmissionTermIsLimitedToTen) {
  SensorConfiguration c = Typical();
  c.operatingParameters.FilamentEmission = 30.0;  // L = 15, limited to 10: m = 156.7278...
  const Bytes b = Build(c);
  EXPECT_EQ(b.I32(16), 87951635);
  EXPECT_EQ(b.U16(62), 3534);
  EXPECT_EQ(b.U16(64), 2260);
  EXPECT_EQ(b.U16(66), 2209);
  EXPECT_EQ(b.U16(68), 426);
  EXPECT_EQ(b.U16(70), 298);
  EXPECT_FLOAT_EQ(b.F32(36), 0.03f);
}

TEST(OperatingParameterBlock, MassTableModeSendsTheEnabledRows) {
  const Bytes b = Build(MassTableMode());
  EXPECT_EQ(b.U16(60), 2);
  EXPECT_EQ(b.U16(78), 15);  // 3 enabled rows x 5 samples
  EXPECT_EQ(b.U16(150), 8);
  const std::uint16_t masses[15] = {28, 999, 44};  // Mass 0 is sent as 999
  const std::uint16_t dwells[15] = {3, 9, 17};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(b.U16(90 + 2 * i), masses[i]) << i;
    EXPECT_EQ(b.U16(120 + 2 * i), dwells[i]) << i;
  }
  // With P = 8 the slopes change; the initial values do not (P x slope is the same).
  EXPECT_EQ(b.I32(0), -105434);
  EXPECT_EQ(b.I32(4), 844161);
  EXPECT_EQ(b.I32(12), 1654);
  EXPECT_EQ(b.I32(20), 25325);
}

TEST(OperatingParameterBlock, ModesTheirTableAndPointsPerAmu) {
  // Each block starts from the other kind's build, so a mode that leaves the table alone shows.
  struct Case {
    int mode;
    bool fromMassTable;  // previous build: mass table (28, 999, 44) or mass sweep (1)
    std::vector<std::uint16_t> masses, dwells;  // MassTable / ScanSpeedTable from index 0
    std::uint16_t samples, p;
    std::int32_t massSlope, resolutionSlope, energySlope;  // the DAC slopes for that P
  } cases[] = {
      {1, true, {1, 999, 44}, {3, 9, 17}, 15, 10, 675329, 1323, 20260},  // trend: LowMass only
      {4, true, {1, 999, 44}, {3, 9, 17}, 15, 10, 675329, 1323, 20260},
      {3, false, {28, 999, 44, 0}, {3, 9, 17, 0}, 15, 8, 844161, 1654, 25325},
      {6, true, {28, 999, 44}, {3, 9, 17}, 15, 8, 844161, 1654, 25325},  // calibration: P only
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    OperatingParameterBlock block;
    block.Build(k.fromMassTable ? MassTableMode() : Typical());
    SensorConfiguration c = MassTableMode();  // the mass table is there, whether used or not
    c.operatingParameters.Selections.ModeCode = k.mode;
    block.Build(c);
    const Bytes b{block.Encode()};
    EXPECT_EQ(b.U16(60), k.mode);
    for (std::size_t i = 0; i < k.masses.size(); ++i) {
      EXPECT_EQ(b.U16(90 + 2 * i), k.masses[i]) << i;
      EXPECT_EQ(b.U16(120 + 2 * i), k.dwells[i]) << i;
    }
    EXPECT_EQ(b.U16(78), k.samples);
    EXPECT_EQ(b.U16(150), k.p);
    EXPECT_EQ(b.I32(0), -105434);  // P x slope does not change with P
    EXPECT_EQ(b.I32(4), k.massSlope);
    EXPECT_EQ(b.I32(12), k.resolutionSlope);
    EXPECT_EQ(b.I32(20), k.energySlope);
  }
}

TEST(OperatingParameterBlock, AtMostFifteenRowsAreSent) {
  SensorConfiguration c = MassTableMode();
  c.massTableParameters.Rows.clear();
  for (int i = 0; i < 20; ++i) c.massTableParameters.Rows.push_back(Row(1, 10 + i, i % 18));
  const Bytes b = Build(c);
  EXPECT_EQ(b.U16(78), 100);  // the samples field still counts every enabled row
  EXPECT_EQ(b.U16(90 + 2 * 14), 24);
  EXPECT_EQ(b.U16(120 + 2 * 14), 14);
  EXPECT_EQ(b.U16(120), 0);  // the next field starts right after the 15 masses
}

TEST(OperatingParameterBlock, FieldsAModeLeavesAloneKeepThePreviousBuild) {
  OperatingParameterBlock block;
  block.Build(MassTableMode());
  SensorConfiguration leak = Typical();
  leak.operatingParameters.Selections.ModeCode = 5;      // leak detect: no table, no P
  leak.operatingParameters.Selections.AutoZeroId = 999;  // not a known choice
  block.Build(leak);
  const Bytes b{block.Encode()};
  EXPECT_EQ(b.U16(60), 5);
  EXPECT_EQ(b.U16(90), 28);
  EXPECT_EQ(b.U16(94), 44);
  EXPECT_EQ(b.U16(122), 9);
  EXPECT_EQ(b.U16(150), 8);
  EXPECT_EQ(b.U16(78), 15);
  EXPECT_EQ(b.U16(86), 0);

  // A mass sweep sets MassTable[0] and P only; the rest of the table stays.
  SensorConfiguration sweep = Typical();
  sweep.operatingParameters.Selections.AutoZeroId = config::kIdAutoZeroPerSample;
  block.Build(sweep);
  const Bytes s{block.Encode()};
  EXPECT_EQ(s.U16(90), 1);
  EXPECT_EQ(s.U16(92), 999);
  EXPECT_EQ(s.U16(150), 10);
  EXPECT_EQ(s.U16(86), 1);
}

TEST(OperatingParameterBlock, UnitsMultiplierAndLowBits) {
  SensorConfiguration c = Typical();
  c.operatingParameters.TargetPressure = 1.333e-5;  // Pa
  c.operatingParameters.Selections.TargetPressureUnitsId = config::kIdUnitsPascal;
  c.operatingParameters.EnableElectronMultiplier = 1;
  c.operatingParameters.MultiplierVoltage = 1500;  // x 1.08927 = 1633.9
  c.calibrationParameters.TotalAmpOffset = -1;     // low 16 bits
  c.calibrationParameters.PartialAmpOffset = 70000;
  c.operatingParameters.Selections.AutoZeroId = config::kIdAutoZeroPerScan;
  const Bytes b = Build(c);
  EXPECT_NEAR(b.F32(168), 1e-7, 1e-13);
  EXPECT_EQ(b.U16(154), 1633);
  EXPECT_EQ(b.U16(72), 0xFFFF);
  EXPECT_EQ(b.U16(74), 4464);
  EXPECT_EQ(b.U16(86), 2);
}

TEST(OperatingParameterBlock, ValuesThatAreNotNumbersGiveZeroFields) {
  SensorConfiguration c = Typical();
  c.scanParameters.SamplesPerAMU = 0;  // x = 0/0
  c.operatingParameters.FilamentEmission = std::nan("");
  const Bytes b = Build(c);
  EXPECT_EQ(b.I32(0), 0);
  EXPECT_EQ(b.I32(8), 0);
  EXPECT_EQ(b.U16(62), 3618);  // L counts as 0: m = 160.0278...
  EXPECT_EQ(TruncateTowardZero(-2.9), -2);
  EXPECT_EQ(TruncateTowardZero(1e300), 0);
}

TEST(OperatingParameterBlock, EncodeAndDecodeAgree) {
  OperatingParameterBlock block;
  block.Build(MassTableMode());
  block.samples = 15;
  block.degasToggle = 3456;
  const auto bytes = block.Encode();
  OperatingParameterBlock back;
  ASSERT_TRUE(OperatingParameterBlock::Decode(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.Encode(), bytes);
  EXPECT_EQ(back.degasToggle, 3456);
  EXPECT_FALSE(OperatingParameterBlock::Decode(bytes.data(), bytes.size() - 1, back));
}

TEST(OperatingParameterBlock, DumpLinesOfAMassTableBlock) {
  SensorConfiguration c = MassTableMode();
  c.operatingParameters.EnableElectronMultiplier = 1;
  c.operatingParameters.MultiplierVoltage = 1500;
  c.calibrationParameters.FilamentControlD = 2.5;
  c.calibrationParameters.TotalAmpOffset = -1;
  OperatingParameterBlock block;
  block.Build(c);
  std::vector<std::string> expected = {
      "     mass_dac_init -105434 (0xfffe6426)",
      "     mass_dac_slope 844161 (0x000ce181)",
      "     res_dac_init 38004260 (0x0243e624)",
      "     res_dac_slope 1654 (0x00000676)",
      "     ion_en_init 147523099 (0x08cb061b)",
      "     ion_en_slope 25325 (0x000062ed)",
      "     fil_prop -160000.00000 (0xc81c4000)",
      "     fil_integ 10000.00000 (0x461c4000)",
      "     fil_deriv   2.50000 (0x40200000)",
      "     emission_setpoint 0.002 (0x3b03126f)",
      "     PiraniRoughCutoffVoltage 0.390503",
      "     mode 2 (0x0002) =MASS_SWEEP",
      "     focus1 3610 (0x0e1a)",
      "     focus2 2336 (0x0920)",
      "     el_en 2285 (0x08ed)",
      "     total_offset 65535 (0xffff)",
      "     partial_offset 34 (0x0022)",
      "     dwell 1 (0x0001)",
      "     samples 15 (0x000f)",
      "     dac_pwm_step 400 (0x0190)",
      "     autozero 0 (0x0000)",
      "     sw_settle_ticks 7 (0x0007)",
      "     rf_settle_ticks 5 (0x0005)",
      "     Filament = 1",
      "     MassTable[0] = 28 (0x001c)",
      "     MassTable[1] = 999 (0x03e7)",
      "     MassTable[2] = 44 (0x002c)",
  };
  for (int i = 3; i < 15; ++i)
    expected.push_back("     MassTable[" + std::to_string(i) + "] = 0 (0x0000)");
  expected.push_back("     ScanSpeedTable[0] = 3 (0x0003)");
  expected.push_back("     ScanSpeedTable[1] = 9 (0x0009)");
  expected.push_back("     ScanSpeedTable[2] = 17 (0x0011)");
  for (int i = 3; i < 15; ++i) {
    expected.push_back("     ScanSpeedTable[" + std::to_string(i) + "] = 0 (0x0000)");
  }
  expected.push_back("     Electron multiplier voltage 1633");
  EXPECT_EQ(DumpLines(block), expected);

  test::TraceCapture capture;
  TraceDump(block, nullptr);
  EXPECT_EQ(capture.Messages(), expected);
}

TEST(OperatingParameterBlock, DumpLinesListTheTableByMode) {
  struct Case {
    int mode;
    std::size_t tableLines;
    const char* modeLine;
  } cases[] = {{0, 2, "     mode 0 (0x0000) =MASS_SWEEP"},
               {3, 2, "     mode 3 (0x0003) =MASS_SWEEP"},
               {4, 2, "     mode 4 (0x0004) =MASS_SWEEP"},
               {5, 0, "     mode 5 (0x0005) =MASS_SWEEP"},
               {6, 0, "     mode 6 (0x0006) =CALIBRATION"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    OperatingParameterBlock block;
    block.mode = static_cast<std::uint16_t>(k.mode);
    const auto lines = DumpLines(block);
    EXPECT_EQ(lines.size(), 25 + k.tableLines);
    EXPECT_EQ(lines[11], k.modeLine);
    if (k.tableLines) {
      EXPECT_EQ(lines[24], "     MassTable[0] = 0 (0x0000)");
      EXPECT_EQ(lines[25], "     ScanSpeedTable[0] = 0 (0x0000)");
    }
  }
}

}  // namespace
}  // namespace ostrimo::device
