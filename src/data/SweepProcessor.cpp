// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SweepProcessor.h"

#include <algorithm>

#include "config/SensorConfiguration.h"
#include "data/DataStrings.h"
#include "data/PointsPerSweep.h"
#include "data/PressureText.h"
#include "data/SampleArray.h"
#include "data/SampleConversion.h"
#include "data/ScanMode.h"
#include "data/SweepOutputs.h"
#include "device/DevicePacket.h"
#include "device/StatusPayload.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

using trace::StringId;

namespace {

// Turns the raw sample words of a sweep reply into values in the sample array and passes them on
// to the outputs, and does the like for the pressures that other replies carry. A reply becomes a
// SweepChunk, ConvertSweepChunk checks it and writes the samples, and HandOutSweepChunk then reads
// those samples back, so it must run second and only after a success. The configured mode picks
// the conversion as well as the outputs that are called. A refused chunk or status payload leaves
// the samples, configuration and outputs untouched.
bool ChunkAcceptable(const SweepChunk& chunk, const SampleArray& samples, QObject* log) {
  // Computed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and let an empty
  // payload pass.
  const std::uint64_t needed = 4ull * chunk.count;
  if (chunk.byteCount < needed || (chunk.count > 0 && chunk.words == nullptr)) {
    trace::Log<trace::TraceFormatError>(log, StringId{kIdErrorShortChunk}, chunk.count,
                                        static_cast<unsigned long long>(chunk.byteCount));
    return false;
  }
  // Also 64 bits wide, so that a start near the 32-bit limit cannot wrap round to a small end. An
  // end equal to the array's size is still accepted.
  const std::uint64_t end = static_cast<std::uint64_t>(chunk.start) + chunk.count;
  if (end > samples.Size()) {
    trace::Log<trace::TraceFormatError>(log, StringId{kIdErrorChunkOutside}, chunk.start,
                                        static_cast<unsigned long long>(end),
                                        static_cast<unsigned long long>(samples.Size()));
    return false;
  }
  return true;
}

void TraceDatapoints(const SweepChunk& chunk, const SampleArray& samples, QObject* log) {
  if (!trace::Debug().traceDatapoints) return;
  for (std::uint32_t k = 0; k < chunk.count; ++k) {
    trace::Log<trace::TraceFormatData>(log, StringId{kIdTraceDatapoint}, static_cast<int>(k),
                                       static_cast<int>(chunk.start + k),
                                       static_cast<double>(samples[chunk.start + k]));
  }
}

// The position among the enabled rows of the first enabled row with Sound set, or -1.
int SoundedRow(const config::MassTableParameters& table) {
  int position = 0;
  for (const auto& row : table.Rows) {
    // A disabled row does not advance the position, since a pass holds values of enabled rows
    // only. With rows disabled, enabled, enabled and Sound on the last, the result is 1.
    if (!row.Enabled) continue;
    if (row.Sound) return position;
    ++position;
  }
  return -1;
}

void Record(RecordKind kind, const SweepChunk& chunk, const config::SensorConfiguration& c,
            const SampleArray& samples, SweepOutputs& outputs) {
  outputs.ChunkConverted(kind, samples, chunk.start, chunk.count,
                         c.logFileParameters.FileRecordingOn != 0);
}

void UpdateGraph(const config::SensorConfiguration& c, const SampleArray& samples,
                 SweepOutputs& outputs) {
  // The array follows the configuration last sent; never let the graph read beyond it.
  const auto points =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(PointsPerSweep(c), samples.Size()));
  outputs.GraphUpdate(samples, points);
}

}  // namespace

bool ConvertSweepChunk(const SweepChunk& chunk, const config::SensorConfiguration& c,
                       SampleArray& samples, QObject* log) {
  if (!ChunkAcceptable(chunk, samples, log)) return false;
  // The check above guarantees that count floats fit from here on; the conversions below are given
  // no array size.
  float* out = samples.Data() + chunk.start;
  if (c.operatingParameters.Selections.ModeCode == kModeCalibration) {
    ConvertCalibrationChunk(chunk.words, chunk.count, out);
  } else {
    SampleConverter(c).ConvertChunk(chunk.words, chunk.count, out);
  }
  TraceDatapoints(chunk, samples, log);
  return true;
}

void HandOutSweepChunk(const SweepChunk& chunk, const config::SensorConfiguration& c,
                       const SampleArray& samples, SweepOutputs& outputs) {
  const int mode = c.operatingParameters.Selections.ModeCode;
  const std::uint32_t end = chunk.start + chunk.count;

  // Calibration samples reach only the graph and the progress marker; they are not streamed,
  // recorded or sounded.
  if (mode == kModeCalibration) {
    UpdateGraph(c, samples, outputs);
    outputs.LineUpdate(end);
    return;
  }

  if (IsMassTableMode(mode)) {
    const auto& table = c.massTableParameters;
    if (table.AudioOutput) {
      const int r = SoundedRow(table);
      // The row position counts from the chunk's first sample, so the chunk has to begin with the
      // first enabled row of a pass: start 12 and position 2 play samples[14]. The 0 used for -1
      // only keeps the sum valid; the next test then skips the tone.
      const std::uint64_t at = static_cast<std::uint64_t>(chunk.start) + (r < 0 ? 0 : r);
      if (r >= 0 && at < samples.Size()) outputs.PlayTone(samples[at]);
    }
    Record(RecordKind::MassTable, chunk, c, samples, outputs);
    UpdateGraph(c, samples, outputs);
    const int rows = table.EnabledCount();
    // The marker counts finished passes, not samples: an end of 12 with 4 enabled rows gives 3,
    // and an end of 14 still gives 3. Without enabled rows it stays at 0 instead of dividing by
    // zero.
    outputs.LineUpdate(rows > 0 ? end / static_cast<std::uint32_t>(rows) : 0);
    return;
  }

  Record(RecordKind::MassSweep, chunk, c, samples, outputs);
  UpdateGraph(c, samples, outputs);
  outputs.LineUpdate(end);
}

bool ProcessSweepChunk(const SweepChunk& chunk, const config::SensorConfiguration& c,
                       SampleArray& samples, SweepOutputs& outputs, QObject* log) {
  if (!ConvertSweepChunk(chunk, c, samples, log)) return false;
  HandOutSweepChunk(chunk, c, samples, outputs);
  return true;
}

SweepChunk SweepReplyChunk(const device::DevicePacket& packet) {
  const device::FrameView request = packet.Request();
  SweepChunk chunk;
  chunk.start = request.P1();
  chunk.count = request.P2();
  chunk.words = packet.Reply().Payload();
  // The length actually received, kept apart from the count requested, is what lets
  // ChunkAcceptable notice a short reply.
  chunk.byteCount = packet.ReplyPayloadLength();
  return chunk;
}

bool ProcessSweepReply(const device::DevicePacket& packet, const config::SensorConfiguration& c,
                       SampleArray& samples, SweepOutputs& outputs, QObject* log) {
  return ProcessSweepChunk(SweepReplyChunk(packet), c, samples, outputs, log);
}

bool ApplyOperatingStatus(const std::uint8_t* payload, std::size_t length,
                          config::SensorConfiguration& c, SweepOutputs& outputs, QObject* log) {
  const auto status = device::StatusPayload::Decode(payload, length);
  if (!status) {
    trace::Log<trace::TraceFormatError>(
        log, StringId{kIdErrorShortStatus}, static_cast<unsigned long long>(length),
        static_cast<unsigned long long>(device::kStatusPayloadSize));
    return false;
  }
  auto& o = c.outputs;
  // The read-backs are stored first and the converter is built from c afterwards, so any output
  // value its settings take belongs to this same status.
  device::DecodeReadBack(*status, c.calibrationParameters.TotalIntegratingCap, o);
  // Store rather than Convert, so a result that is not finite reaches the text and the outputs as
  // kNoValue.
  o.TotalPressureOut = SampleConverter(c).Store({status->totalPressureWord});
  o.TotalPressureText =
      PressureText(c.operatingParameters.Selections.PressureUnitsId, o.TotalPressureOut);
  outputs.TotalPressureUpdated(o.TotalPressureOut, o.TotalPressureText);
  return true;
}

void ApplyPiraniPressure(float piraniTorr, config::SensorConfiguration& c, SweepOutputs& outputs) {
  auto& o = c.outputs;
  const int units = c.operatingParameters.Selections.PressureUnitsId;
  o.PiraniPressureTorr = piraniTorr;
  // Only Pascal is scaled, 0.001 Torr becoming 0.1333; under any other units choice the number
  // stays in Torr.
  o.PiraniPressureOut =
      static_cast<float>(units == config::kIdUnitsPascal ? piraniTorr * kTorrToPascal : piraniTorr);
  o.PiraniPressureText = PiraniText(units, o.PiraniPressureOut);
  outputs.PiraniPressureUpdated(o.PiraniPressureOut, o.PiraniPressureText);
}

}  // namespace ostrimo::data
