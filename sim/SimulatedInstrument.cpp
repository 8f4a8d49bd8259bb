#include "sim/SimulatedInstrument.h"

namespace ostrimo::sim {

using device::DeviceCommand;

SimulatedInstrument::SimulatedInstrument() {
  Header().filamentState = 0;
  Header().piraniTorr = 1.2e-3f;
  Header().totalTorr = 2.0e-7f;
  Header().totalValid = true;
}

std::vector<std::uint8_t> SimulatedInstrument::Answer(const device::FrameView& request) {
  return BuildReply(request.Serial(), DeviceCommand::ack, nullptr, 0);
}

}  // namespace ostrimo::sim
