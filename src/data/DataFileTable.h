// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns a recorded data file (a configuration header, then one line per sample: local time stamp,
// mass, value; further headers wherever the configuration changed) into a tidy comma-separated
// table that pandas, R and spreadsheets read as it stands:
//
//   time_local,sweep,mass_amu,value_Torr
//   2026-12-18T04:10:00.123,1,0.600,1.2340e-09
//
// time_local is the line's stamp in ISO 8601 without a zone offset: the recorder stamps samples
// with the computer's local wall-clock time and notes no zone, so none is claimed here. sweep
// counts the sweeps of the file from 1. The value column's unit comes from the headers'
// PressureUnits (A for ion currents, Torr, Pa). Mass and value keep the file's own digits.
// Any thread; one conversion per call.

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "config/SensorConfiguration.h"

namespace ostrimo::data {

// One sample line of a data file, its fields as written.
struct DataFileLine {
  std::string timeLocal;  // ISO 8601, "2026-12-18T04:10:00.123"
  std::string mass;       // "  18.000" trimmed: "18.000"
  std::string value;
  double massValue = 0;
};

// Reads "2026/12/18 04:10:00.123,   18.000,   1.2340e-09," (line end removed); false when the
// text is not a sample line.
bool ParseDataFileLine(std::string_view text, DataFileLine& line);

// The value column's unit for a header's configuration: "A", "Torr" or "Pa"; "" when its
// PressureUnits is none of the known ones.
std::string ValueUnitOf(const config::SensorConfiguration& header);

struct DataFileConversion {
  std::uint64_t rows = 0;     // table rows written
  std::uint64_t sweeps = 0;   // sweeps seen
  std::uint64_t headers = 0;  // configuration headers read
  std::uint64_t skipped = 0;  // lines that are no sample line (a broken-off last line among them)
  std::uint64_t firstSkipped = 0;  // line number of the first of them (from 1), 0 if none
  std::string unit;                // the value column's unit
};

// Converts the data file read from in, handing the table's text to write piece by piece (write
// returns false when it cannot write). False with *error set when the file is no data file, a
// header cannot be read, the unit changes between headers, or writing failed; what was written
// until then is then not a whole table.
bool ConvertDataFile(std::istream& in, const std::function<bool(std::string_view)>& write,
                     DataFileConversion& result, std::string* error);

}  // namespace ostrimo::data
