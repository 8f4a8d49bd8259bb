// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status words every reply to load_operating_params, get_operating_status and
// read_sweep_data carries in its header: filament state and running time, the degas word
// (degas timer or the controller's model and serial number) and the sleep word (time until the
// filament sleeps and the grounding/Pirani test state). Plain values, any thread.

#include <cstdint>

#include "device/DevicePacket.h"

namespace ostrimo::device {

struct ReplyHeader {
  std::uint32_t p1 = 0;
  std::uint32_t p2 = 0;  // degas word
  std::uint32_t p3 = 0;  // sleep word
  float piraniTorr = 0;
  std::uint32_t totalWord = 0;

  static ReplyHeader From(const FrameView& reply);

  int FilamentState() const { return static_cast<int>(p1 & 7u); }
  std::uint32_t RunningTenths() const { return p1 >> 3; }

  // Bit 31 set: no degas cycle runs and the word carries the controller's identity.
  bool DegasRunning() const { return (p2 & 0x80000000u) == 0; }
  std::uint32_t DegasSecondsLeft() const { return DegasRunning() ? p2 / 36000u : 0; }
  // wParam of UWM_MODELINFO: serial number in the high half, model number in the low half.
  // Meaningful only while no degas cycle runs.
  std::uint32_t ModelInfo() const;

  int TestState() const { return static_cast<int>((p3 >> 1) & 3u); }
  std::uint32_t SleepSeconds() const { return p3 / 288000u; }
};

// The words as the controller builds them (used by the simulated controller and by tests).
std::uint32_t FilamentWord(int filamentState, std::uint32_t runningTenths);
std::uint32_t IdleDegasWord(std::uint32_t model, std::uint32_t serialNumber);
std::uint32_t RunningDegasWord(std::uint32_t secondsLeft);
std::uint32_t SleepWord(std::uint32_t secondsUntilSleep, int testState);

}  // namespace ostrimo::device
