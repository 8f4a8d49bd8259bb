// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/PressureHistory.h"

#include <algorithm>
#include <bit>

namespace ostrimo::data {

// Keeps a Pirani and a total pressure trace, each in Torr and Pascal, moved on by one Push per
// tick. A tick is first reduced to a value or the no-value marker, then both buffers shift
// together, so equal indexes mean the same second.
PressureHistory::PressureHistory()
    : torr_(2 * kSeconds, kNoValue), pascal_(2 * kSeconds, kNoValue) {}

float PressureHistory::PiraniValue(const Tick& tick) {
  // The negated comparison also rejects NaN.
  if (!tick.replySinceLastTick || !(tick.pirani >= 0.00009f)) return kNoValue;
  return tick.pirani;
}

float PressureHistory::TotalValue(const Tick& tick) {
  // Only an emitting filament gives a total pressure; readings above 0.01 Torr are not real.
  const bool emitting =
      tick.filamentState == 2 || tick.filamentState == 3 || tick.filamentState == 6;
  float t = kNoValue;
  if (emitting) {
    t = std::bit_cast<float>(tick.totalWord);
    if (!(t <= 0.01f)) t = kNoValue;
  }
  const bool valid = (tick.totalWord & 3u) == 3u && tick.replySinceLastTick;
  if (!valid || t == kNoValue) return kNoValue;
  return std::max(t, 1e-7f);
}

void PressureHistory::PushInto(float* half, float value) {
  std::copy(half + 1, half + kSeconds, half);
  const int last = kSeconds - 1;
  half[last] = value;
  if (value == kNoValue) return;
  for (int k = 1; k <= kBridgeReach && last - k >= 0; ++k) {
    if (half[last - k] == kNoValue) continue;
    // Only the newer half of the gap is filled: with the previous value at k = 5, the two elements
    // before the last take the new value and the two older ones stay empty.
    std::fill(half + last - k / 2, half + last, value);
    return;
  }
}

void PressureHistory::PushPair(int half, float torr) {
  // The marker is passed on unscaled, or PushInto would take it for a pressure.
  const float pascal = torr == kNoValue ? kNoValue : torr * kPascalPerTorr;
  PushInto(torr_.data() + half * kSeconds, torr);
  PushInto(pascal_.data() + half * kSeconds, pascal);
}

void PressureHistory::Push(const Tick& tick) {
  PushPair(0, PiraniValue(tick));
  PushPair(1, TotalValue(tick));
}

}  // namespace ostrimo::data
