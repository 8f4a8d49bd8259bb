#pragma once
// The simulated instrument: a controller with a plausible vacuum behind it. Answers every
// command the application sends.

#include "sim/SimController.h"

namespace ostrimo::sim {

class SimulatedInstrument : public SimController {
 public:
  SimulatedInstrument();

 protected:
  std::vector<std::uint8_t> Answer(const device::FrameView& request) override;
};

}  // namespace ostrimo::sim
