// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration model's own operations.

#include <gtest/gtest.h>

#include "config/EnumerationTexts.h"
#include "config/SensorConfiguration.h"
#include "platform/StringTable.h"

namespace ostrimo::config {
namespace {

// Tests the parts of the configuration model that need no file: the sums over the mass table, the
// lookups of texts and ids, and the defaults and block orders of a new configuration. Row()
// derives the dwell index from the text just as the fixtures do, so a text that is not in the list
// leaves the row with index -1.
MassTableRow Row(int enabled, const char* dwell) {
  MassTableRow r;
  r.Enabled = enabled;
  r.Dwell = dwell;
  r.DwellIndex = MassTableRow::DwellIndexOf(dwell);
  return r;
}

TEST(MassTable, EnabledRowsAndCycleSum) {
  MassTableParameters m;
  EXPECT_FALSE(m.AnyEnabled());
  EXPECT_EQ(m.EnabledCount(), 0);
  EXPECT_EQ(m.CycleSum(), 0.0);

  // Any value but 0 counts as enabled, so the row with 2 is included and the count is four out of
  // five.
  m.Rows = {Row(0, "1 ms"), Row(1, "42 ms"), Row(1, "10 sec"), Row(1, "43 ms"), Row(2, "1 ms")};
  EXPECT_TRUE(m.AnyEnabled());
  EXPECT_EQ(m.EnabledCount(), 4);
  // 42 ms is index 6 (24 amu/s), 10 sec index 17 (0.1), 1 ms index 0 (1000); "43 ms" has no index.
  EXPECT_EQ(m.Rows[3].DwellIndex, -1);
  // The disabled first row adds nothing, and neither does the enabled "43 ms" row, which has no
  // speed to divide by. The sum in brackets is about 10.0427, so the result is about 50.213.
  EXPECT_DOUBLE_EQ(m.CycleSum(), 5 * (1 / 24.0 + 1 / 0.1 + 1 / 1000.0));

  m.Rows = {Row(0, "42 ms")};
  EXPECT_FALSE(m.AnyEnabled());
  EXPECT_EQ(m.CycleSum(), 0.0);
}

TEST(EnumerationTexts, ListsAndIds) {
  EXPECT_EQ(ScanSpeedText(0), "1000");
  EXPECT_EQ(ScanSpeedText(15), "0.5");
  EXPECT_EQ(ScanSpeedText(17), "0.1");
  // The last valid index is 17; one past the end gives an empty text and no error. The colour list
  // behaves the same way after 24.
  EXPECT_EQ(ScanSpeedText(18), "");
  EXPECT_EQ(DwellText(2), "3.5 ms");
  EXPECT_EQ(DwellText(17), "10 sec");
  EXPECT_EQ(ColorNameText(0), "Red");
  EXPECT_EQ(ColorNameText(4), "Fuschia");
  EXPECT_EQ(ColorNameText(24), "Lt Green");
  EXPECT_EQ(ColorNameText(25), "");
  EXPECT_STREQ(platform::LoadString(kIdModeTrend), "Trend");
  EXPECT_STREQ(platform::LoadString(kIdAutoZeroPerSample), "Per sample");
  EXPECT_STREQ(platform::LoadString(kIdUnitsPascal), "Pascal");
  EXPECT_STREQ(platform::LoadString(kIdFirstBaud + 4), "115200");
  // Two numbers are packed into one: 150 in the upper 16 bits and the mode code 3 in the lower
  // ones, together 9830403.
  EXPECT_EQ(ModeItemData(kIdModeTrend), 150 * 65536 + 3);
  EXPECT_EQ(ModeItemData(kIdModeCalibration), 153 * 65536 + 6);
}

TEST(SensorConfiguration, SelectionsAndOrders) {
  SensorConfiguration c;
  const OperatingSelections& s = c.operatingParameters.Selections;
  EXPECT_EQ(s.ModeCode, 0);
  EXPECT_EQ(s.ModeTextId, kIdModeMassSweep);
  EXPECT_EQ(s.ScanModeId, kIdScanModeSweep);
  EXPECT_EQ(s.AutoZeroId, kIdAutoZeroOff);
  EXPECT_EQ(s.PressureUnitsId, kIdUnitsTorr);
  EXPECT_EQ(s.TargetPressureUnitsId, kIdUnitsTorr);
  EXPECT_EQ(c.scanParameters.Dwell, 1);
  // The reader offers PlotParameters before WindowParameters; the file has them the other way.
  auto w = c.WriteOrder();
  auto r = c.ReadOrder();
  EXPECT_EQ(w[9], &c.windowParameters);
  EXPECT_EQ(w[10], &c.plotParameters);
  EXPECT_EQ(r[9], &c.plotParameters);
  EXPECT_EQ(r[10], &c.windowParameters);
  // Sets every flag first, because otherwise the final loop could pass even if ClearPresence() did
  // nothing.
  for (ConfigurationBlock* b : w) b->Present = 1;
  c.ClearPresence();
  for (ConfigurationBlock* b : w) EXPECT_EQ(b->Present, 0);
}

}  // namespace
}  // namespace ostrimo::config
