// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The last 10000 seconds of Pirani and total pressure, one value per second, in Torr and in
// Pascal. Each buffer holds 20000 floats: the Pirani history in elements 0 .. 9999 and the total
// pressure history in 10000 .. 19999, the newest value last in each half; 99999 marks a second
// without a value. GUI thread.

#include <array>
#include <cstdint>
#include <vector>

namespace ostrimo::data {

class PressureHistory {
 public:
  static constexpr int kSeconds = 10000;
  static constexpr float kNoValue = 99999.0f;
  static constexpr float kPascalPerTorr = 133.3f;
  // A new value bridges half of a gap back to a value at most this many elements before it.
  static constexpr int kBridgeReach = 110;

  PressureHistory();

  // What one tick of the per-second timer knows.
  struct Tick {
    float pirani = 0;             // the last Pirani pressure in Torr
    std::uint32_t totalWord = 0;  // the total-pressure word of the last reply header
    int filamentState = 0;        // the filament state shown in the status panel
    bool replySinceLastTick = false;
  };
  // Pushes one second's Pirani and total values into both buffers.
  void Push(const Tick& tick);
  // Pushes one value into a half (0 Pirani, 1 total) of a buffer, shifting out the oldest and
  // bridging half of a short gap before it.
  static void PushInto(float* half, float value);

  const std::vector<float>& Torr() const { return torr_; }
  const std::vector<float>& Pascal() const { return pascal_; }

  // The values of one second as the timer derives them (Torr); kNoValue where there is none.
  static float PiraniValue(const Tick& tick);
  static float TotalValue(const Tick& tick);

 private:
  void PushPair(int half, float torr);

  std::vector<float> torr_;
  std::vector<float> pascal_;
};

}  // namespace ostrimo::data
