// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sensor view stand-in for instrument control tests: the host records what the control asks
// of the screen and tells it, the outputs count what the cycle hands over.

#include <string>
#include <vector>

#include "config/SensorConfiguration.h"
#include "instrument/CycleOutputs.h"
#include "instrument/GraphDisplay.h"
#include "instrument/InstrumentHost.h"
#include "instrument/StatusDisplay.h"

namespace ostrimo::test {

class FakeHost : public instrument::InstrumentHost,
                 public instrument::ConfigurationSource,
                 public instrument::InstrumentNotices,
                 public instrument::NullStatusDisplay {
 public:
  config::SensorConfiguration pages;
  int closeRequests = 0;
  int statusRefreshes = 0;
  std::vector<unsigned> connectionResults;
  std::vector<bool> measuring;  // per connection result: whether the cycle started
  std::vector<std::string> messages;

  // Everything the control talks to, with no graphs.
  instrument::InstrumentSinks Sinks() { return {*this, *this, *this, graphs, this}; }

  void RunningConfiguration(config::SensorConfiguration& out) override { out = pages; }
  bool AnyPageModified() override { return false; }
  int AskSaveModified(const std::string&) override { return 2; }
  bool RequestSave() override { return true; }
  bool confirmDegas = false;  // the answer to the degas question
  bool ConfirmDegas() override { return confirmDegas; }
  QObject* CreateProgressWindow() override { return nullptr; }

  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowNoConfiguration() override {}
  void ShowCommunicationsPage() override {}
  std::string communicationsError;  // the text of the communications page's error box
  void SetCommunicationsError(const std::string& text) override { communicationsError = text; }
  void ModelInfo(std::uint32_t) override {}
  void RefreshControls() override {}
  void SetBusy(bool) override {}
  void PostCloseRequest() override { ++closeRequests; }
  void StoreLastFileName(const std::string&) override {}
  void ConnectionResult(unsigned rc, bool cycleStarted) override {
    connectionResults.push_back(rc);
    measuring.push_back(cycleStarted);
  }
  std::vector<std::string> connectionStates;  // the window's connection lines in order
  void ConnectionState(instrument::ConnectionPhase, const std::string& text) override {
    connectionStates.push_back(text);
  }

  void StatusRefreshed(const config::Outputs&) override { ++statusRefreshes; }

  instrument::NullGraphDisplay graphs;
};

class FakeOutputs : public instrument::CycleOutputs {
 public:
  int chunks = 0, sweepsEnded = 0, recordingEnded = 0, boundaries = 0;
  void PlayTone(float) override {}
  void StreamChunk(const data::SampleArray&, std::uint32_t, std::uint32_t) override { ++chunks; }
  bool RecordChunk(data::RecordKind, const data::SampleArray&, std::uint32_t,
                   std::uint32_t) override {
    return false;
  }
  void StepRecordingIndicator() override {}
  void GraphUpdate(const data::SampleArray&, std::uint32_t) override {}
  void LineUpdate(std::uint32_t) override {}
  void StreamSweepEnded() override { ++sweepsEnded; }
  void RecordingSweepEnded() override { ++recordingEnded; }
  void TotalPressureUpdated(float, const std::string&) override {}
  void PiraniPressureUpdated(float, const std::string&) override {}
  void ConfigureRecorder(const config::SensorConfiguration&) override {}
  void RecorderHeaderNeeded() override {}
  void RecorderSweepBoundary() override { ++boundaries; }
  void EnsureStream(const config::SensorConfiguration&) override {}
  void CloseStream() override {}
};

}  // namespace ostrimo::test
