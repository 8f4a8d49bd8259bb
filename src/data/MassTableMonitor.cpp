// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/MassTableMonitor.h"

#include "config/EnumerationTexts.h"
#include "config/SensorConfiguration.h"
#include "data/DataStrings.h"
#include "platform/Format.h"
#include "platform/StringTable.h"

namespace ostrimo::data {

// Turns the configured mass table into two plain descriptions: which table row and pass each
// sample of a sweep belongs to, and the captions and time axis its graph needs. Both From
// functions skip disabled rows and keep table order, so subset r of the graph is enabled row r of
// the sweep.
MassTableSweepLayout MassTableSweepLayout::From(const config::SensorConfiguration& c) {
  MassTableSweepLayout layout;
  const auto& rows = c.massTableParameters.Rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Enabled) layout.enabledRows.push_back(static_cast<int>(i));
  }
  layout.passes = c.massTableParameters.Samples;
  // Widened before multiplying so that the product cannot overflow int; a negative Samples ends as
  // 0 points.
  const long long points = static_cast<long long>(layout.enabledRows.size()) * layout.passes;
  layout.points = points < 0 ? 0 : static_cast<std::uint32_t>(points);
  return layout;
}

// With 3 enabled rows, element 7 lies in pass 7 / 3 = 2; the empty test avoids a division by zero.
int MassTableSweepLayout::PassOf(std::uint32_t element) const {
  return enabledRows.empty() ? 0 : static_cast<int>(element / enabledRows.size());
}

int MassTableSweepLayout::EnabledRowOf(std::uint32_t element) const {
  return enabledRows.empty() ? -1 : static_cast<int>(element % enabledRows.size());
}

// With table rows 0, 2 and 5 enabled, element 7 has position 7 % 3 = 1 and so table row 2.
int MassTableSweepLayout::TableRowOf(std::uint32_t element) const {
  const int r = EnabledRowOf(element);
  return r < 0 ? -1 : enabledRows[static_cast<std::size_t>(r)];
}

double MassTablePassTime(const config::SensorConfiguration& c) {
  const double t = c.massTableParameters.CycleSum();
  return c.operatingParameters.Selections.AutoZeroId == config::kIdAutoZeroPerSample ? 2.0 * t : t;
}

MassTableGraphLayout MassTableGraphLayout::From(const config::SensorConfiguration& c) {
  MassTableGraphLayout g;
  for (const auto& row : c.massTableParameters.Rows) {
    if (!row.Enabled) continue;
    MassTableGraphLayout::Subset s;
    s.label = row.Description.empty()
                  ? platform::FormatRuntime(platform::StringOrEmpty(kIdMassLabel), row.Mass)
                  : row.Description;
    s.colour = row.ColorValue;
    // Must come before the push_back, which moves the label out of s.
    g.subsetLabels += s.label;
    g.subsetLabels += '\t';
    g.subsets.push_back(std::move(s));
  }
  g.pointsPerSubset = c.massTableParameters.Samples;
  g.passTime = MassTablePassTime(c);
  for (int k = 0; k < g.pointsPerSubset; ++k) {
    // Rounded to whole seconds: a pass time of 2.4 labels the first three points 0, 2 and 5.
    g.pointLabels += platform::Format(" %5.0f", k * g.passTime);
    g.pointLabels += '\t';
  }
  g.xAxisTitle = platform::StringOrEmpty(kIdSeconds);
  g.mainTitle = platform::StringOrEmpty(kIdMassTable);
  return g;
}

}  // namespace ostrimo::data
