// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windowed application: the main frame with its sensor windows.

#include <string>
#include <vector>

namespace ostrimo::app {

struct GuiOptions {
  std::string file;  // configuration for the first sensor window; empty: the last one used
  std::vector<std::string> moreFiles;  // each opens a sensor window of its own
  bool simulate = false;               // sensor windows talk to the built-in simulated controller
  // Pictures for scripts and documentation: after `sweeps` complete sweeps of the first sensor
  // window, the main window is saved as `screenshot` and the main graph exported as
  // `exportGraph`, its page printed into the PDF file `printPdf` (any may be empty), and the
  // application exits.
  std::string screenshot;
  std::string exportGraph;
  std::string printPdf;
  long sweeps = 3;
  // ... and not before this many seconds, so that the pressure history has something to show.
  double minSeconds = 0;
  int page = 0;  // 1 and up: the screenshot shows the setup pages at this tab
};

// Runs the application until its main frame closes; returns the exit status.
int RunGui(int argc, char** argv, const GuiOptions& options);

}  // namespace ostrimo::app
