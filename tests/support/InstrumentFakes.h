#pragma once
// A sensor view stand-in for instrument control tests: the host records what the control asks
// of the screen, the outputs count what the cycle hands over.

#include <string>
#include <vector>

#include "config/SensorConfiguration.h"
#include "instrument/CycleOutputs.h"
#include "instrument/InstrumentHost.h"

namespace ostrimo::test {

class FakeHost : public instrument::InstrumentHost {
 public:
  config::SensorConfiguration pages;
  int closeRequests = 0;
  int statusRefreshes = 0;
  std::vector<unsigned> connectionResults;
  void GatherConfiguration(config::SensorConfiguration& out) override { out = pages; }
  void PostCloseRequest() override { ++closeRequests; }
  void StatusRefreshed(const config::Outputs&) override { ++statusRefreshes; }
  void ConnectionResult(unsigned rc) override { connectionResults.push_back(rc); }
};

class FakeOutputs : public instrument::CycleOutputs {
 public:
  int chunks = 0, sweepsEnded = 0, recordingEnded = 0, boundaries = 0;
  void PlayTone(float) override {}
  void StreamChunk(const data::SampleArray&, std::uint32_t, std::uint32_t) override { ++chunks; }
  bool RecordChunk(data::RecordKind, const data::SampleArray&, std::uint32_t, std::uint32_t) override {
    return false;
  }
  void StepRecordingIndicator() override {}
  void GraphUpdate(const data::SampleArray&, std::uint32_t) override {}
  void LineUpdate(std::uint32_t) override {}
  void StreamSweepEnded() override { ++sweepsEnded; }
  void RecordingSweepEnded() override { ++recordingEnded; }
  void TotalPressureUpdated(float, const std::string&) override {}
  void PiraniPressureUpdated(float, const std::string&) override {}
  void RecorderSweepBoundary() override { ++boundaries; }
};

}  // namespace ostrimo::test
