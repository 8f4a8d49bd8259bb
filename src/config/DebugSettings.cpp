// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/DebugSettings.h"

#include "config/RegistrySettings.h"
#include "trace/DebugSwitches.h"

namespace ostrimo::config {

void ReadDebugSwitches() {
  auto read = [](int id) { return config::RegistryIntValue(id).Read(0) != 0; };
  auto& d = trace::Debug();
  d.traceConfigurationRead = read(config::kIdTraceConfigurationRead);
  d.traceDataPackets = read(config::kIdTraceDataPackets);
  d.traceRawPackets = read(config::kIdTraceRawPackets);
  d.traceDatapoints = read(config::kIdTraceDatapoints);
  d.traceXml = read(config::kIdTraceXml);
  // The extended graph features are switched on at every start, whatever is stored.
  d.extendedGraph = true;
}

}  // namespace ostrimo::config
