// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "config/ColorList.h"
#include "config/ConfigStrings.h"
#include "config/SensorConfiguration.h"
#include "instrument/ConfigurationSelections.h"

using namespace ostrimo;

namespace {
// Checks how the texts and numbers of a configuration become the ids, codes and indices the
// program works with, and how color texts and values convert into each other. Valid returns a
// configuration that DeriveSelections accepts. The first test reads the derived selections from
// it, while the second spoils one part of it per case and expects a refusal that mentions that
// part.
config::SensorConfiguration Valid() {
  config::SensorConfiguration c;
  auto& op = c.operatingParameters;
  op.Mode = "Trend";
  op.AutoZero = "Per sample";
  op.ScanMode = "Sweep";
  op.PressureUnits = "Pascal";
  op.TargetPressureUnits = "Torr";
  c.scanParameters.ScanSpeed = 0.1;
  config::MassTableRow row;
  row.Enabled = 1;
  row.Dwell = "42 ms";
  row.Color = "Sky blue";
  c.massTableParameters.Rows = {row};
  return c;
}
}  // namespace

TEST(ConfigurationSelections, TextsBecomeTheItemsThePagesWouldSelect) {
  auto c = Valid();
  std::string error;
  ASSERT_TRUE(instrument::DeriveSelections(c, error)) << error;
  const auto& s = c.operatingParameters.Selections;
  EXPECT_EQ(s.ModeTextId, config::kIdModeTrend);
  // The mode text yields two results, the id of its text and a separate mode code.
  EXPECT_EQ(s.ModeCode, 3);
  EXPECT_EQ(s.AutoZeroId, config::kIdAutoZeroPerSample);
  EXPECT_EQ(s.ScanModeId, config::kIdScanModeSweep);
  EXPECT_EQ(s.PressureUnitsId, config::kIdUnitsPascal);
  EXPECT_EQ(s.TargetPressureUnitsId, config::kIdUnitsTorr);
  EXPECT_EQ(c.scanParameters.Dwell, 17);  // "0.1" is the last speed
  EXPECT_EQ(c.massTableParameters.Rows[0].DwellIndex, 6);
  EXPECT_EQ(c.massTableParameters.Rows[0].ColorValue, static_cast<int>(config::Rgb(166, 202, 240)));
}

TEST(ConfigurationSelections, AnUnknownTextIsALoadError) {
  // Texts must match exactly: "mass sweep" is refused where "Mass sweep" is accepted, and an empty
  // text is refused as well.
  struct Case {
    std::function<void(config::SensorConfiguration&)> spoil;
    const char* mentions;
  } cases[] = {
      {[](auto& c) { c.operatingParameters.Mode = "mass sweep"; }, "Mode"},
      {[](auto& c) { c.operatingParameters.AutoZero = ""; }, "AutoZero"},
      {[](auto& c) { c.operatingParameters.PressureUnits = "bar"; }, "PressureUnits"},
      {[](auto& c) {
         c.operatingParameters.Mode = "Mass sweep";
         // An ordinary number is refused too when it is not one of the listed speeds.
         c.scanParameters.ScanSpeed = 47;
       },
       "ScanSpeed"},
      // Speeds a file may hold that no integer can: refused by name, never converted.
      {[](auto& c) {
         c.operatingParameters.Mode = "Mass sweep";
         c.scanParameters.ScanSpeed = 1e300;
       },
       "ScanSpeed 1e+300"},
      {[](auto& c) {
         c.operatingParameters.Mode = "Mass sweep";
         // Just past the lowest signed 64-bit value, about -9.22e18, so even the widest usual
         // integer could not hold it.
         c.scanParameters.ScanSpeed = -1e19;
       },
       "ScanSpeed -1e+19"},
      {[](auto& c) { c.massTableParameters.Rows[0].Dwell = "43 ms"; }, "Dwell"},
  };
  for (const auto& k : cases) {
    // Built anew for each case, so that an earlier spoiling cannot cause a later refusal.
    auto c = Valid();
    k.spoil(c);
    std::string error;
    EXPECT_FALSE(instrument::DeriveSelections(c, error)) << k.mentions;
    EXPECT_NE(error.find(k.mentions), std::string::npos) << error;
  }
}

TEST(ColorList, NamesAndRgbTextsBothWays) {
  EXPECT_EQ(config::ColorValueOf("Orange"), config::Rgb(255, 224, 64));
  EXPECT_EQ(config::ColorValueOf("rgb( 1, 2, 3)"), config::Rgb(1, 2, 3));
  // A text that cannot be read, by a missing component or an unknown name, gives 0 and no separate
  // error.
  EXPECT_EQ(config::ColorValueOf("RGB(1,2)"), 0u);
  EXPECT_EQ(config::ColorValueOf("Mauve"), 0u);
  // A value without a name is written in the RGB form, which ColorValueOf reads back; a listed
  // value gives its name.
  EXPECT_EQ(config::ColorNameOf(config::Rgb(1, 2, 3)), "RGB(1,2,3)");
  EXPECT_EQ(config::ColorNameOf(config::Rgb(0, 128, 0)), "Green");
}
