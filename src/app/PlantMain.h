// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plant overview as a program of its own: `ostrimo --plant [URL]`, in a window or, for
// scripts, as a picture or a table written after a while.

#include <string>

namespace ostrimo::app {

struct PlantOptions {
  std::string url;         // empty: the broker of the publishing settings
  std::string screenshot;  // after `seconds`, the window as a picture, then exit
  std::string exportCsv;   // after `seconds`, one line per instrument, then exit
  double seconds = 5;
};

// Runs until the overview closes (or its outputs are written); returns the exit status.
int RunPlant(int argc, char** argv, const PlantOptions& options);

}  // namespace ostrimo::app
