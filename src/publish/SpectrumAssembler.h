// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SpectrumAssembler: the publisher's side of the outputs' chunk consumer. It collects one sweep's
// converted chunks, in the order they come, and at the end of the sweep hands the whole spectrum
// and a "sweep-end" event to the publisher. Lives on the thread that feeds it (the outputs'
// consumer worker); not shared between threads.

#include <cstdint>
#include <span>
#include <string>

#include "publish/MqttPublisher.h"

namespace ostrimo::publish {

class SpectrumAssembler {
 public:
  explicit SpectrumAssembler(MqttPublisher& publisher) : publisher_(publisher) {}

  // A new sweep of points values; firstMass and step place point i at firstMass + i * step.
  void BeginSweep(std::int64_t timeMs, double firstMass, double step, std::string unit,
                  std::uint32_t points);
  // Values of points start .. start + values.size() - 1; points beyond the sweep are ignored.
  void Chunk(std::uint32_t start, std::span<const float> values);
  // Publishes the sweep (points no chunk filled have no value) and the event; returns the
  // sweep's number (1, 2, ...), 0 when no sweep was begun.
  std::uint64_t EndSweep();

 private:
  MqttPublisher& publisher_;
  Spectrum spectrum_;
  bool open_ = false;
  std::uint64_t sweeps_ = 0;
};

}  // namespace ostrimo::publish
