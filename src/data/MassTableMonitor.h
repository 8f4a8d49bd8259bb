// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mass table monitoring: in the "Mass table" and "Trend" modes the controller measures the
// enabled rows one after the other, Samples passes per sweep, and returns the values
// round-robin. This describes such a sweep, its pass time and how the graph lays it out.
// The rows' warning and alarm limits are kept with the configuration but never compared with
// samples. Plain values, GUI thread.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::data {

struct MassTableSweepLayout {
  std::vector<int> enabledRows;  // indexes into the table's rows, in table order
  int passes = 0;                // Samples: passes per sweep
  std::uint32_t points = 0;      // enabled rows x passes

  static MassTableSweepLayout From(const config::SensorConfiguration& configuration);

  int RowCount() const { return static_cast<int>(enabledRows.size()); }
  // Element j of the sample array holds pass j / R of enabled row j mod R.
  int PassOf(std::uint32_t element) const;
  int EnabledRowOf(std::uint32_t element) const;  // position among the enabled rows
  int TableRowOf(std::uint32_t element) const;    // index into the table's rows
};

// Seconds of one pass over the enabled rows: 5 x the sum of 1 / rate(dwell code), doubled when
// zeroing runs per sample; 0 with no enabled row. Rows without a valid dwell code do not count.
double MassTablePassTime(const config::SensorConfiguration& configuration);

// What the graph of a mass-table sweep is made of, for the view to hand to its graph.
struct MassTableGraphLayout {
  struct Subset {
    std::string label;
    int colour = 0;  // the row's colour value
  };
  std::vector<Subset> subsets;  // one per enabled row, in table order
  std::string subsetLabels;     // the labels joined by tabs, with a final tab
  int pointsPerSubset = 0;      // passes per sweep
  double passTime = 0;          // seconds
  std::string pointLabels;      // " %5.0f" of k x passTime for each point, joined and ended by tabs
  std::string xAxisTitle;       // "Seconds"
  std::string mainTitle;        // "Mass Table"

  static MassTableGraphLayout From(const config::SensorConfiguration& configuration);
};

}  // namespace ostrimo::data
