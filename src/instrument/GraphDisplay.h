// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a sensor's graphs receive from its measurement: the main graph is rebuilt, takes each
// chunk's data and the progress marker, and the pressure graph takes one reading per reply
// header for its per-second history. The sensor view's graph widgets implement it; a window
// without graphs or the headless runner passes NullGraphDisplay, so leaving the graphs out is
// a choice written in code. Called on the GUI thread.

#include <cstdint>

namespace ostrimo::data {
class SampleArray;
}

namespace ostrimo::instrument {

// The values of one reply header that the pressure history samples once a second.
struct PressureReading {
  float piraniTorr = 0;         // the Pirani pressure in Torr as the reply header carried it
  std::uint32_t totalWord = 0;  // the total-pressure word, its bits read as a float
  int filamentState = 0;        // the filament state shown for this reply
};

class GraphDisplay {
 public:
  virtual ~GraphDisplay() = default;

  // Build the main graph anew for the current configuration (at start-up and whenever a
  // changed configuration takes effect); the progress marker goes back to the start.
  virtual void ResetGraphs() = 0;
  // A chunk has arrived: the whole array becomes the graph's data; only the first points
  // elements belong to the current sweep layout. Nothing is redrawn here.
  virtual void GraphUpdate(const data::SampleArray& samples, std::uint32_t points) = 0;
  // The progress marker moves to the given point of the sweep; the main graph redraws.
  virtual void LineUpdate(std::uint32_t position) = 0;
  // A reply header arrived; the next history tick counts it as a fresh reading.
  virtual void PressureHistoryReading(const PressureReading& reading) = 0;
};

// For a run without graphs.
class NullGraphDisplay final : public GraphDisplay {
 public:
  void ResetGraphs() override {}
  void GraphUpdate(const data::SampleArray&, std::uint32_t) override {}
  void LineUpdate(std::uint32_t) override {}
  void PressureHistoryReading(const PressureReading&) override {}
};

}  // namespace ostrimo::instrument
