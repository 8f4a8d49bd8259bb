// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ostrimo --check-config FILE [--write OUT]: reads a configuration file exactly as a sensor
// window loads one, with the configuration-read trace on, and prints the trace lines on standard
// error. Runs on the main thread before anything else; needs no application object.

#include <string>

namespace ostrimo::app {

// 0 when the file loads (and, with writeTo not empty, was written there), 1 otherwise.
int RunCheckConfig(const std::string& file, const std::string& writeTo);

}  // namespace ostrimo::app
