// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the open dialog shows of a configuration file before it is loaded: its description and
// date, or why it is not one. Reads quietly: nothing reaches any log, and a FIFO or a device
// never blocks. Any thread; used on the GUI thread by the open dialog.

#include <string>

namespace ostrimo::config {

struct ConfigurationPreview {
  std::string date;         // the file's DateTime, or empty
  std::string description;  // the file's Description, or what is wrong with the file
  bool problem = false;     // the description is an error to show in the warning colours
};

ConfigurationPreview PreviewConfigurationFile(const std::string& path);

}  // namespace ostrimo::config
