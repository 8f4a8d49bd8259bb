// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String ids of the trace and log texts (platform/strings/trace.inc, and the general error text
// of general.inc that error lines fall back on). Constants only; any thread.

namespace ostrimo::trace {

// The marker line a log shows where it dropped its oldest entries.
inline constexpr int kIdEntriesDeleted = 130;
// An error code with no text of its own.
inline constexpr int kIdUnknownError = 135;

}  // namespace ostrimo::trace
