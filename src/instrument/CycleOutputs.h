// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outputs of the measurement cycle: the sweep outputs plus the calls the cycle makes on the
// document's data recorder and XML stream server. Called on the GUI thread.

#include <string>

#include "config/SensorConfiguration.h"
#include "data/SweepOutputs.h"

namespace ostrimo::instrument {

class CycleOutputs : public data::SweepOutputs {
 public:
  // Data recorder.
  virtual void ConfigureRecorder(const config::SensorConfiguration& configuration) = 0;
  virtual void RecorderHeaderNeeded() = 0;
  virtual void RecorderSweepBoundary() = 0;
  // XML stream server: runs under the configured name (restarted when it changes), or closes.
  virtual void EnsureStream(const config::SensorConfiguration& configuration) = 0;
  virtual void CloseStream() = 0;
};

}  // namespace ostrimo::instrument
