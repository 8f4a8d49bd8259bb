// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a configuration as the text of a configuration file and saves it. Used on the thread
// that owns the configuration (normally the GUI thread).

#include <string>

#include "config/SensorConfiguration.h"

namespace ostrimo::config {

// The whole file text, CR LF line ends included. Refreshes ConfigurationParameters.DateTime and
// marks the written window placements valid.
std::string WriteConfigurationText(SensorConfiguration& config);

// Writes the file named by ConfigurationParameters.Filename and traces the result to
// config.owner; 1 on success, 0 on failure. The file is replaced as a whole: after a failure the
// old file is as it was. followLink: a link there is followed (the user's own link to a file kept
// elsewhere); otherwise the link itself is replaced.
int SaveConfiguration(SensorConfiguration& config, bool followLink = true);

// The time stamp as a date and time text in the user's locale; "" for a time stamp that is not a
// valid date.
std::string DateTimeText(const SystemTime& time);

// Replaces the locale formatting of DateTimeText (tests use a fixed text); null restores it.
// Set before configurations are written, not while they are.
using DateTimeFormatter = std::string (*)(const SystemTime& time);
void SetDateTimeFormatter(DateTimeFormatter formatter);

}  // namespace ostrimo::config
