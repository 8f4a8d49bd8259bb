// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process-wide debug switches. Read on any thread; written at start-up and by the debug
// options dialog on the GUI thread.

#include <atomic>

namespace ostrimo::trace {

struct DebugSwitches {
  std::atomic<bool> traceConfigurationRead{false};
  std::atomic<bool> traceDataPackets{false};
  std::atomic<bool> traceRawPackets{false};
  std::atomic<bool> traceDatapoints{false};
  std::atomic<bool> extendedGraph{true};
  std::atomic<bool> traceXml{false};
};

DebugSwitches& Debug();

}  // namespace ostrimo::trace
