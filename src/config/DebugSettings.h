// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The debug switches kept in the settings store. Read at start-up and by the debug options
// dialog, written by its OK. GUI thread.

namespace ostrimo::config {

// Reads every switch from the store (a missing value is 0) and forces "extended graph" on.
void ReadDebugSwitches();

}  // namespace ostrimo::config
