// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/ToneFrequency.h"

#include <cmath>

namespace ostrimo::data {

namespace {

// Places a measured value on a graph axis, turns its position into a pitch and renders that pitch
// as sound bytes. InitialToneAxis derives a starting axis from two logarithmic sliders,
// ToneFrequency uses an axis to get a frequency, and ToneBuffer makes the samples for it. No state
// is kept between calls.
double LogSliderValue(double min, double max, int steps, int position) {
  return std::pow(10.0, std::log10(min) + position * (std::log10(max) - std::log10(min)) / steps);
}

}  // namespace

ToneAxis InitialToneAxis() {
  constexpr int kScaleSteps = 1000;
  constexpr int kZeroSteps = 200;
  // Step 200 of 1000 across 16 decades gives 10^-8.8, about 1.58e-9; step 136 of 200 across 3
  // decades gives 10^0.04, about 1.096.
  return {LogSliderValue(1e-12, 10000, kScaleSteps, static_cast<int>(kScaleSteps * 0.2)),
          LogSliderValue(0.01, 10, kZeroSteps, static_cast<int>(kZeroSteps * 0.68))};
}

int ToneFrequency(double value, const ToneAxis& axis, bool logYAxis) {
  const double f = axis.fullScale;
  // A zero above 1 puts the linear bottom below 0: with 1.096 it is -0.096 F, and a value of 0
  // sounds at about 531 Hz.
  const double bottom = logYAxis ? f * 0.01 : (1 - axis.zero) * f;
  const double frequency =
      (value - bottom) * (kToneHighest - kToneLowest) / (f - bottom) + kToneLowest;
  // Written so that a value that is not a number gives the lowest tone.
  if (frequency >= kToneHighest) return kToneHighest;
  if (!(frequency > kToneLowest)) return kToneLowest;
  return static_cast<int>(frequency);
}

std::vector<std::uint8_t> ToneBuffer(int frequency, std::size_t frames) {
  std::vector<std::uint8_t> out(frames * kToneChannels);
  const double step = frequency * 6.28318 / kToneSampleRate;
  for (std::size_t i = 0; i < frames; ++i) {
    // The sum stays within 1 to 255, so it fits the unsigned byte.
    const auto level = static_cast<std::uint8_t>(
        static_cast<int>(128 + 127 * std::sin(step * static_cast<double>(i))));
    out[2 * i] = level;
    out[2 * i + 1] = level;
  }
  return out;
}

}  // namespace ostrimo::data
