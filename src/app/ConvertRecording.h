// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ostrimo --convert DATAFILE --to OUT.csv: writes a recorded data file as a tidy table (see
// data/DataFileTable.h). The table replaces OUT as a whole or not at all. Runs on the main
// thread before anything else; needs no application object.

#include <string>

namespace ostrimo::app {

// 0 when the table was written, 1 when it was not; messages go to standard error, the summary
// to standard output.
int RunConvert(const std::string& dataFile, const std::string& table);

}  // namespace ostrimo::app
