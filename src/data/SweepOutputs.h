// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the processing of sweep data hands its results: the audio tone, the XML stream, the
// data file, the graph and the status panel. The sensor view and the headless runner implement
// it with their real outputs. Called on the GUI thread, in the order the methods are listed for
// each chunk (ChunkConverted stands for the stream, record and indicator calls). Failures of an
// output never stop the measurement: implementations report their own errors and return.

#include <cstdint>
#include <string>

namespace ostrimo::data {

class SampleArray;

enum class RecordKind {
  MassSweep,  // one line per point with its mass
  MassTable,  // one line per value with the row's mass and its accumulated time
};

class SweepOutputs {
 public:
  virtual ~SweepOutputs() = default;

  // Mass table kinds with AudioOutput set: the pass's value of the first enabled row that has
  // Sound set.
  virtual void PlayTone(float value) = 0;
  // Elements start .. start + count - 1 for the XML stream.
  virtual void StreamChunk(const SampleArray& samples, std::uint32_t start,
                           std::uint32_t count) = 0;
  // The chunk's lines for the data file; true when lines were handled.
  virtual bool RecordChunk(RecordKind kind, const SampleArray& samples, std::uint32_t start,
                           std::uint32_t count) = 0;
  // Called after RecordChunk handled lines while recording is switched on.
  virtual void StepRecordingIndicator() = 0;
  // One converted chunk for the stream and the data file (recordingOn: FileRecordingOn). By
  // default the calls above in their order; outputs that do this work on another thread take
  // the chunk at once and step the indicator themselves once its lines were handled.
  virtual void ChunkConverted(RecordKind kind, const SampleArray& samples, std::uint32_t start,
                              std::uint32_t count, bool recordingOn) {
    StreamChunk(samples, start, count);
    if (RecordChunk(kind, samples, start, count) && recordingOn) StepRecordingIndicator();
  }
  // The whole array; points never exceeds samples.Size().
  virtual void GraphUpdate(const SampleArray& samples, std::uint32_t points) = 0;
  // The progress marker's new position.
  virtual void LineUpdate(std::uint32_t position) = 0;

  // The instrument control reports the end of a sweep: first to the XML stream, then (once the
  // request has been released) to the data recorder.
  virtual void StreamSweepEnded() = 0;
  virtual void RecordingSweepEnded() = 0;

  // A new total pressure (from an operating status) or Pirani pressure (from a reply header),
  // already stored in the configuration's Outputs block with its text.
  virtual void TotalPressureUpdated(float value, const std::string& text) = 0;
  virtual void PiraniPressureUpdated(float value, const std::string& text) = 0;
};

}  // namespace ostrimo::data
