#pragma once
// The outputs of the measurement cycle: the sweep outputs plus the calls the cycle makes on the
// document's data recorder and XML stream server. The defaults do nothing, so a host without a
// recorder or stream needs no code for them. Called on the GUI thread.

#include <string>

#include "config/SensorConfiguration.h"
#include "data/SweepOutputs.h"

namespace ostrimo::instrument {

class CycleOutputs : public data::SweepOutputs {
 public:
  // Data recorder.
  virtual void ConfigureRecorder(const config::SensorConfiguration& /*configuration*/) {}
  virtual void RecorderHeaderNeeded() {}
  virtual void RecorderSweepBoundary() {}
  // XML stream server: runs under the configured name (restarted when it changes), or closes.
  virtual void EnsureStream(const config::SensorConfiguration& /*configuration*/) {}
  virtual void CloseStream() {}
};

}  // namespace ostrimo::instrument
