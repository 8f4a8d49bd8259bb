// SPDX-License-Identifier: GPL-3.0-or-later
// Mass table monitoring: the sweep layout, the pass time and the graph layout.

#include <gtest/gtest.h>

#include "config/ConfigStrings.h"
#include "config/SensorConfiguration.h"
#include "data/MassTableMonitor.h"

namespace ostrimo::data {
namespace {

// Checks what is derived from a mass table configuration: which table row each sweep point belongs
// to, how long one pass takes and how the graph is labelled. Table assembles three rows with the
// middle one disabled, so that a row's index in the table differs from its place among the enabled
// rows. Each test changes its own copy.
config::MassTableRow Row(int enabled, int mass, int dwell, const char* description = "",
                         int colour = 0) {
  config::MassTableRow r;
  r.Enabled = enabled;
  r.Mass = mass;
  r.DwellIndex = dwell;
  r.Description = description;
  r.ColorValue = colour;
  return r;
}

config::SensorConfiguration Table() {
  config::SensorConfiguration c;
  c.operatingParameters.Selections.ModeCode = 2;
  c.massTableParameters.Samples = 20;
  c.massTableParameters.Rows = {Row(1, 28, 0, "Nitrogen", 0x0000FF), Row(0, 32, 5, "Oxygen"),
                                Row(1, 44, 9, "", 0x00FF00)};
  return c;
}

TEST(MassTableMonitor, SweepLayoutIsRoundRobinOverTheEnabledRows) {
  const auto layout = MassTableSweepLayout::From(Table());
  EXPECT_EQ(layout.RowCount(), 2);
  EXPECT_EQ(layout.points, 40u);
  for (std::uint32_t j : {0u, 2u, 4u, 38u}) EXPECT_EQ(layout.TableRowOf(j), 0) << j;
  // Odd points belong to the second enabled row, which is table row 2 because the disabled row 1
  // still counts in the index.
  for (std::uint32_t j : {1u, 3u, 39u}) EXPECT_EQ(layout.TableRowOf(j), 2) << j;
  EXPECT_EQ(layout.PassOf(0), 0);
  EXPECT_EQ(layout.PassOf(5), 2);
  EXPECT_EQ(layout.PassOf(39), 19);

  config::SensorConfiguration none = Table();
  for (auto& r : none.massTableParameters.Rows) r.Enabled = 0;
  const auto empty = MassTableSweepLayout::From(none);
  EXPECT_EQ(empty.points, 0u);
  // With no row enabled there is nothing to divide the points among, so the answer is -1.
  EXPECT_EQ(empty.TableRowOf(3), -1);
}

TEST(MassTableMonitor, PassTime) {
  auto c = Table();
  EXPECT_NEAR(MassTablePassTime(c), 0.505, 1e-12);  // 5 x (1/1000 + 1/10)
  c.operatingParameters.Selections.AutoZeroId = config::kIdAutoZeroPerSample;
  EXPECT_NEAR(MassTablePassTime(c), 1.01, 1e-12);
  for (auto& r : c.massTableParameters.Rows) r.Enabled = 0;
  EXPECT_EQ(MassTablePassTime(c), 0.0);
}

TEST(MassTableMonitor, GraphLayout) {
  auto c = Table();
  c.massTableParameters.Samples = 6;
  const auto g = MassTableGraphLayout::From(c);
  ASSERT_EQ(g.subsets.size(), 2u);
  EXPECT_EQ(g.subsets[0].colour, 0x0000FF);
  EXPECT_EQ(g.subsets[1].colour, 0x00FF00);
  // A row without a description is labelled by its mass, and a tab ends each label, the last
  // included.
  EXPECT_EQ(g.subsetLabels, "Nitrogen\tMass 44\t");
  EXPECT_EQ(g.pointsPerSubset, 6);
  // k x 0.505 s, right-aligned in six characters
  EXPECT_EQ(g.pointLabels, "     0\t     1\t     1\t     2\t     2\t     3\t");
  EXPECT_EQ(g.xAxisTitle, "Seconds");
  EXPECT_EQ(g.mainTitle, "Mass Table");
}

}  // namespace
}  // namespace ostrimo::data
