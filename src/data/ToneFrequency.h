// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pitch of the leak-checking tone: a monitored value placed on the main graph's Y axis,
// from 100 Hz at the bottom of the axis to 5000 Hz at full scale, and the one-second 8-bit
// stereo sine that plays it. Plain functions, safe on any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrimo::data {

inline constexpr int kToneSampleRate = 22050;  // frames per second
inline constexpr int kToneFrames = 22050;      // one second
inline constexpr int kToneChannels = 2;
inline constexpr int kToneLowest = 100;
inline constexpr int kToneHighest = 5000;

// The main graph's Scale (full scale F) and Zero (Z) slider values.
struct ToneAxis {
  double fullScale = 0;
  double zero = 0;
};

// The sliders where a new view puts them: Scale at 0.2 of its logarithmic range 1e-12 .. 10000
// (1000 steps), Zero at 0.68 of its range 0.01 .. 10 (200 steps).
ToneAxis InitialToneAxis();

// Bottom b = 0.01 F on a logarithmic axis, (1 - Z) F otherwise; the frequency rises linearly
// from 100 Hz at b to 5000 Hz at F and stays within those.
int ToneFrequency(double value, const ToneAxis& axis, bool logYAxis);

// frames x 2 unsigned bytes: both channels of frame i hold
// 128 + 127 sin(frequency x 6.28318 / 22050 x i), truncated.
std::vector<std::uint8_t> ToneBuffer(int frequency, std::size_t frames);

}  // namespace ostrimo::data
