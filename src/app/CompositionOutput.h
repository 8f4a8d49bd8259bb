// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gas composition of each finished sweep of a headless run, one CSV line per sweep: the
// time, the partial pressure of every enabled gas of the gas library (in the configuration's
// unit) and the fit's residual. Standard error says when the air leak indicator turns on or off. It
// takes the sweep data as a graph would; the fit costs tens of microseconds (bench_analysis), so it
// runs where the sweep ends. Lives on the main thread.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "analysis/CompositionFit.h"
#include "analysis/GasLibrary.h"
#include "instrument/GraphDisplay.h"

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::app {

class CompositionOutput final : public instrument::GraphDisplay {
 public:
  using ConfigurationSource = std::function<const config::SensorConfiguration&()>;
  CompositionOutput(std::string path, ConfigurationSource configuration);
  ~CompositionOutput() override;

  // Loads the gas library (its problems go to standard error) and opens the file to append to;
  // false with *error when the file cannot be written or holds another gas list.
  bool Open(std::string* error);
  long Lines() const { return lines_; }

  void ResetGraphs() override {}
  void GraphUpdate(const data::SampleArray& samples, std::uint32_t points) override;
  void LineUpdate(std::uint32_t position) override;
  void PressureHistoryReading(const instrument::PressureReading&) override {}

  // The header line and one sweep's line, without the line end.
  static std::string Header(const std::vector<std::string>& gases);
  static std::string Row(const std::string& time, const analysis::CompositionResult& result);

 private:
  void WriteSweep();

  std::string path_;
  ConfigurationSource configuration_;
  analysis::GasLibrary library_;
  std::unique_ptr<analysis::CompositionFitter> fitter_;
  std::FILE* file_ = nullptr;
  const data::SampleArray* samples_ = nullptr;
  std::uint32_t points_ = 0;
  long lines_ = 0;
  std::string lastWarning_;
  bool airLeak_ = false;  // said once when the indicator turns on, once when it turns off
};

}  // namespace ostrimo::app
