// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the payload decoders: the operating status reply, a sweep data chunk with
// arbitrary start, count, array size and bytes under an arbitrary configuration, the operating
// parameter block as the controller reads it, and the reply header words.
// Checks: no crash or sanitizer report, nothing written outside the sample array, and no
// infinity or NaN ever stored in it.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/ConfigStrings.h"
#include "config/SensorConfiguration.h"
#include "data/SampleArray.h"
#include "data/SweepOutputs.h"
#include "data/SweepProcessor.h"
#include "device/OperatingParameterBlock.h"
#include "device/ReplyHeader.h"
#include "device/StatusPayload.h"
#include "trace/TraceLog.h"

using namespace ostrimo;

namespace {

// Reads fields from the front of the input; runs dry as zeros.
struct Input {
  const std::uint8_t* p;
  std::size_t n;
  // Copies at most the bytes that are left into a zeroed buffer, then moves p and n past them.
  // With 3 bytes left, a double gets those as its first three bytes and five zeros; n is then 0
  // and later calls give zero. T must be trivially copyable for bit_cast.
  template <class T>
  T Take() {
    std::uint8_t b[sizeof(T)] = {};
    const std::size_t k = n < sizeof(T) ? n : sizeof(T);
    std::memcpy(b, p, k);
    p += k;
    n -= k;
    return std::bit_cast<T>(b);
  }
};

// Turns broken promises of the sweep code into aborts the fuzzer can see: a range past the end of
// the array, or a value that is not finite.
class CheckingOutputs : public data::SweepOutputs {
 public:
  void PlayTone(float v) override { Check(v); }
  void StreamChunk(const data::SampleArray& s, std::uint32_t start, std::uint32_t count) override {
    // The sum is widened to 64 bits because a 32-bit one could wrap: start 0xFFFFFFFF with count 2
    // would give 1 and pass.
    if (static_cast<std::uint64_t>(start) + count > s.Size()) std::abort();
  }
  bool RecordChunk(data::RecordKind, const data::SampleArray& s, std::uint32_t start,
                   std::uint32_t count) override {
    if (static_cast<std::uint64_t>(start) + count > s.Size()) std::abort();
    return true;
  }
  void StepRecordingIndicator() override {}
  void GraphUpdate(const data::SampleArray& s, std::uint32_t points) override {
    // Has to come before the loop, which indexes the array up to points.
    if (points > s.Size()) std::abort();
    for (std::uint32_t i = 0; i < points; ++i) Check(s[i]);
  }
  void LineUpdate(std::uint32_t) override {}
  void StreamSweepEnded() override {}
  void RecordingSweepEnded() override {}
  void TotalPressureUpdated(float v, const std::string&) override { Check(v); }
  void PiraniPressureUpdated(float, const std::string&) override {}

 private:
  static void Check(float v) {
    if (!std::isfinite(v)) std::abort();
  }
};

// The order of the Take calls decides which input byte feeds which field, so moving one changes
// what saved inputs mean. Codes are reduced to small ranges, while the doubles keep their raw bits
// and may be NaN, infinite, zero or negative.
config::SensorConfiguration Configuration(Input& in) {
  config::SensorConfiguration c;
  auto& op = c.operatingParameters;
  auto& cal = c.calibrationParameters;
  op.Selections.ModeCode = in.Take<std::uint8_t>() % 8;
  op.Selections.PressureUnitsId = config::kIdUnitsIonCurrent + in.Take<std::uint8_t>() % 4;
  op.EnableElectronMultiplier = in.Take<std::uint8_t>() & 1;
  c.plotParameters.LogYAxis = in.Take<std::uint8_t>() & 1;
  c.outputs.FilamentStatus = in.Take<std::uint8_t>() % 8;
  c.logFileParameters.FileRecordingOn = in.Take<std::uint8_t>() & 1;
  op.ElectronEnergy = in.Take<double>();
  op.FilamentEmission = in.Take<double>();
  op.MultiplierScale = in.Take<double>();
  cal.PartialSensitivity = in.Take<double>();
  cal.TotalSensitivity = in.Take<double>();
  cal.PartialIntegratingCap = in.Take<double>();
  cal.TotalIntegratingCap = in.Take<double>();
  // Nothing orders the two masses, so the low one may lie above the high one, and both may be
  // negative.
  c.scanParameters.LowMass = in.Take<std::int16_t>();
  c.scanParameters.HighMass = in.Take<std::int16_t>();
  c.scanParameters.SamplesPerAMU = in.Take<std::int8_t>();
  c.massTableParameters.Samples = in.Take<std::int8_t>();
  c.massTableParameters.AudioOutput = in.Take<std::uint8_t>() & 1;
  const int rows = in.Take<std::uint8_t>() % 20;
  for (int i = 0; i < rows; ++i) {
    config::MassTableRow r;
    const auto bits = in.Take<std::uint8_t>();
    r.Enabled = bits & 1;
    r.Sound = (bits >> 1) & 1;
    r.Mass = in.Take<std::int16_t>();
    // Spans -128 to 127, so negative indexes occur too.
    r.DwellIndex = static_cast<int>(in.Take<std::int8_t>());
    c.massTableParameters.Rows.push_back(r);
  }
  return c;
}

void SweepChunk(Input& in) {
  config::SensorConfiguration c = Configuration(in);
  data::SampleArray samples;
  // Gives 0 to 2047 samples, so an empty array is covered.
  samples.Resize(in.Take<std::uint16_t>() % 2048);
  data::SweepChunk chunk;
  chunk.start = in.Take<std::uint32_t>();
  chunk.count = in.Take<std::uint32_t>();
  if (in.Take<std::uint8_t>() & 1) {  // mostly plausible starts and counts
    // Starts reach 2099 and counts 399, so some chunks still overrun: start 2000 with count 100
    // ends at 2100, beyond the largest array.
    chunk.start %= 2100;
    chunk.count %= 400;
  }
  // The bytes left over become the samples. Their number is independent of chunk.count, so the two
  // may disagree.
  chunk.words = in.p;
  chunk.byteCount = in.n;
  CheckingOutputs outputs;
  const bool taken = data::ProcessSweepChunk(chunk, c, samples, outputs, nullptr);
  if (taken) {
    // Looks at the whole array, not just the chunk's range, so a stray value stored elsewhere is
    // found as well.
    for (std::size_t i = 0; i < samples.Size(); ++i) {
      if (!std::isfinite(samples[i])) std::abort();
    }
  }
}

void Status(Input& in) {
  config::SensorConfiguration c = Configuration(in);
  CheckingOutputs outputs;
  data::ApplyOperatingStatus(in.p, in.n, c, outputs, nullptr);
  if (auto s = device::StatusPayload::Decode(in.p, in.n)) {
    const auto bytes = s->Encode();
    // Everything but the unused gaps comes back as it was.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Bytes are compared rather than floats, so a NaN must also keep its exact bits.
      const bool gap = (i >= 56 && i < 60) || (i >= 80 && i < 84) || i >= 92;
      if (!gap && bytes[i] != in.p[i]) std::abort();
    }
  }
}

void Block(Input& in) {
  device::OperatingParameterBlock block;
  // Longer input is cut to 172 bytes. The comparison below reads 172 bytes from in.p, so Decode
  // must refuse anything shorter.
  if (device::OperatingParameterBlock::Decode(in.p, in.n > 172 ? 172 : in.n, block)) {
    if (std::memcmp(block.Encode().data(), in.p, 172) != 0) std::abort();
    (void)device::DumpLines(block);
  }
  // Building from an arbitrary configuration must stay defined for any field values.
  Input rest{in.p, in.n};
  // Reads through a copy of the cursor, so the configuration is built from the same bytes that
  // were just tried as a block.
  config::SensorConfiguration c = Configuration(rest);
  c.calibrationParameters.LowCalMass = rest.Take<std::int32_t>();
  c.calibrationParameters.HighCalMass = rest.Take<std::int32_t>();
  c.calibrationParameters.LowCalPosition = rest.Take<double>();
  c.calibrationParameters.HighCalIonEnergy = rest.Take<double>();
  c.operatingParameters.MultiplierVoltage = rest.Take<double>();
  c.operatingParameters.TargetPressure = rest.Take<double>();
  c.calibrationParameters.GroundThreshold = rest.Take<double>();
  // Replaces the 8-bit value set by Configuration with one from the full 32-bit range.
  c.scanParameters.SamplesPerAMU = rest.Take<std::int32_t>();
  block.Build(c);
  (void)block.Encode();
}

void Header(Input& in) {
  device::ReplyHeader h;
  h.p1 = in.Take<std::uint32_t>();
  h.p2 = in.Take<std::uint32_t>();
  h.p3 = in.Take<std::uint32_t>();
  (void)h.ModelInfo();
  // The limit is 59652: times 36000 that is 2147472000, which fits a signed 32-bit integer, while
  // 59653 would not.
  if (h.DegasSecondsLeft() > 0x7FFFFFFFu / 36000u) std::abort();
  if (h.FilamentState() > 7 || h.TestState() > 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static trace::TraceQueue queue;
  // The static initialiser installs the queue on the first call only; the queue is static too, so
  // it outlives each run.
  static const bool installed = (trace::InstallQueue(&queue), true);
  (void)installed;
  // Must precede the read of data[0], which picks the decoder; the remaining bytes, possibly none,
  // are its input.
  if (size == 0) return 0;
  Input in{data + 1, size - 1};
  switch (data[0] % 4) {
    case 0:
      SweepChunk(in);
      break;
    case 1:
      Status(in);
      break;
    case 2:
      Block(in);
      break;
    default:
      Header(in);
      break;
  }
  (void)queue.Take(1u << 20);  // drop the traced refusals
  return 0;
}
