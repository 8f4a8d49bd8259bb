// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a sensor's status panel receives from its measurement: the communications and recording
// activity, the filament, degas and sleep words of every reply, the pressures and the status
// read-backs. The sensor view's status panel implements it; the headless runner passes
// NullStatusDisplay or its own printer, so leaving the panel out is a choice written in code.
// Called on the GUI thread.

#include <cstdint>
#include <string>

namespace ostrimo::config {
struct Outputs;
}

namespace ostrimo::instrument {

class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;

  // The communications indicator: 0 idle, 1 starting or stopping, 2 measuring.
  virtual void SetCommActivity(int state) = 0;
  // One exchange with the controller has ended.
  virtual void StepCommActivity() = 0;
  // Lines went to the data file.
  virtual void StepRecordingIndicator() = 0;
  // The filament state of a reply header and its p3 word (test state and sleep extension).
  virtual void FilamentDisplay(int filamentState, std::uint32_t sleepWord) = 0;
  // The degas word of a reply header (seconds left while degas runs).
  virtual void DegasDisplay(std::uint32_t degasWord) = 0;
  // New pressures, already stored in the configuration's Outputs block with their texts.
  virtual void TotalPressureUpdated(float value, const std::string& text) = 0;
  virtual void PiraniPressureUpdated(float value, const std::string& text) = 0;
  // The pressure readouts are shown again from the configuration (its units may have changed).
  virtual void RefreshPressureDisplay() = 0;
  // An operating status was decoded into outputs (the read-backs of one sweep).
  virtual void StatusRefreshed(const config::Outputs& outputs) = 0;
};

// For a run without a status panel; a display that needs only some of the calls derives from it.
class NullStatusDisplay : public StatusDisplay {
 public:
  void SetCommActivity(int) override {}
  void StepCommActivity() override {}
  void StepRecordingIndicator() override {}
  void FilamentDisplay(int, std::uint32_t) override {}
  void DegasDisplay(std::uint32_t) override {}
  void TotalPressureUpdated(float, const std::string&) override {}
  void PiraniPressureUpdated(float, const std::string&) override {}
  void RefreshPressureDisplay() override {}
  void StatusRefreshed(const config::Outputs&) override {}
};

}  // namespace ostrimo::instrument
