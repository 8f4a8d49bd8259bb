// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A SweepOutputs that records every call, in order, for tests of the sweep processing.

#include <string>
#include <vector>

#include "data/SampleArray.h"
#include "data/SweepOutputs.h"
#include "platform/Format.h"

namespace ostrimo::test {

// Turns each output call of the sweep processing into a short text in one shared list, so that a
// test can compare the calls and their order at once. Sample values are left out of the texts; the
// graph update copies them separately, and of a pressure only its ready-made text is kept.
class RecordingOutputs : public data::SweepOutputs {
 public:
  std::vector<std::string> calls;
  // The answer RecordChunk gives; a test sets it to false to play an output that did not handle
  // the chunk.
  bool recordHandled = true;
  std::vector<float> graphValues;  // the array as the last graph update saw it

  void PlayTone(float value) override { calls.push_back(platform::Format("tone %g", value)); }
  void StreamChunk(const data::SampleArray&, std::uint32_t start, std::uint32_t count) override {
    calls.push_back(platform::Format("stream %u %u", start, count));
  }
  bool RecordChunk(data::RecordKind kind, const data::SampleArray&, std::uint32_t start,
                   std::uint32_t count) override {
    calls.push_back(platform::Format(
        "record %s %u %u", kind == data::RecordKind::MassTable ? "table" : "sweep", start, count));
    return recordHandled;
  }
  void StepRecordingIndicator() override { calls.push_back("step"); }
  void GraphUpdate(const data::SampleArray& samples, std::uint32_t points) override {
    calls.push_back(platform::Format("graph %u", points));
    // A copy, because the array may change after the call. It must hold at least that many
    // samples, and the next update replaces the copy.
    graphValues.assign(samples.Data(), samples.Data() + points);
  }
  void LineUpdate(std::uint32_t position) override {
    calls.push_back(platform::Format("line %u", position));
  }
  void StreamSweepEnded() override { calls.push_back("stream end"); }
  void RecordingSweepEnded() override { calls.push_back("record end"); }
  void TotalPressureUpdated(float, const std::string& text) override {
    calls.push_back("total " + text);
  }
  void PiraniPressureUpdated(float, const std::string& text) override {
    calls.push_back("pirani " + text);
  }
};

}  // namespace ostrimo::test
