// SPDX-License-Identifier: GPL-3.0-or-later
// Processing of read_sweep_data replies by mode (what reaches which output, in which order),
// refusal of malformed chunks, and the pressures taken from status replies and headers.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "config/ConfigStrings.h"
#include "config/SensorConfiguration.h"
#include "data/RecordingOutputs.h"
#include "data/SampleArray.h"
#include "data/SampleConversion.h"
#include "data/SweepProcessor.h"
#include "device/DevicePacket.h"
#include "device/StatusPayload.h"
#include "support/TraceCapture.h"
#include "trace/DebugSwitches.h"

namespace ostrimo::data {
namespace {

using test::RecordingOutputs;

// Lays each word out lowest byte first, four bytes a word, as a reply's payload carries them:
// 0x447A0005 becomes 05 00 7A 44.
std::vector<std::uint8_t> Words(const std::vector<SampleWord>& words) {
  std::vector<std::uint8_t> bytes;
  for (SampleWord w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w.bits >> (8 * i)));
  }
  return bytes;
}

// A payload of n equal words is 4 * n bytes long, so ten words give the 40 bytes that a chunk of
// ten samples needs.
std::vector<std::uint8_t> Repeat(SampleWord word, std::size_t n) {
  return Words(std::vector<SampleWord>(n, word));
}

// The base configuration that every test here starts from. Both mass limits count towards the
// length, (2 - 1 + 1) * 10 = 20 points, and recording is on, so tests that expect no record or
// step must switch it off or change the mode.
config::SensorConfiguration Sweep() {
  config::SensorConfiguration c;
  c.scanParameters.LowMass = 1;
  c.scanParameters.HighMass = 2;
  c.scanParameters.SamplesPerAMU = 10;  // 20 points
  c.calibrationParameters.PartialSensitivity = 6e-4;
  c.calibrationParameters.TotalSensitivity = 10;
  c.operatingParameters.FilamentEmission = 2;
  c.operatingParameters.ElectronEnergy = 70;
  c.logFileParameters.FileRecordingOn = 1;
  return c;
}

// The alarm limits keep their defaults; a test that needs them sets them on the finished row.
config::MassTableRow Row(int enabled, int sound, int mass) {
  config::MassTableRow r;
  r.Enabled = enabled;
  r.Sound = sound;
  r.Mass = mass;
  r.DwellIndex = 0;
  return r;
}

// Three rows, the second disabled, the third sounded; 20 passes: 40 points.
config::SensorConfiguration MassTable() {
  // Only enabled rows take up elements, so the length is 2 rows * 20 passes = 40 and pass p starts
  // at element 2 * p, with mass 28 first and mass 44 after it.
  config::SensorConfiguration c = Sweep();
  c.operatingParameters.Selections.ModeCode = 2;
  c.massTableParameters.Samples = 20;
  c.massTableParameters.AudioOutput = 1;
  c.massTableParameters.Rows = {Row(1, 0, 28), Row(0, 1, 32), Row(1, 1, 44)};
  return c;
}

// The chunk only points into bytes, so the vector must stay alive and unchanged while the chunk is
// in use. The byte count is that of the whole vector and is not derived from n; the two agree only
// if the caller supplies 4 * n bytes.
SweepChunk Chunk(std::uint32_t s, std::uint32_t n, const std::vector<std::uint8_t>& bytes) {
  return {s, n, bytes.data(), bytes.size()};
}

// Pins the order of the outputs as well as their arguments. The graph gets the whole array of 20,
// while the line stands at the element after the chunk, 5 + 10 = 15.
TEST(SweepProcessor, MassSweepChunkGoesToStreamFileGraphAndLine) {
  const auto c = Sweep();
  SampleArray samples;
  samples.Resize(20);
  RecordingOutputs out;
  const auto bytes = Repeat(SampleWord::Make(-1e-5f, SampleTag::PartialCurrent), 10);
  ASSERT_TRUE(ProcessSweepChunk(Chunk(5, 10, bytes), c, samples, out, nullptr));
  EXPECT_EQ(out.calls, (std::vector<std::string>{"stream 5 10", "record sweep 5 10", "step",
                                                 "graph 20", "line 15"}));
  // Elements 4 and 15 are the neighbours of the written range 5 to 14; they must stay zero, which
  // catches a start or count that is off by one.
  EXPECT_EQ(samples[4], 0.0f);
  // The negative partial current comes out as a positive pressure: 1e-5 / 6e-4 * 1e-6 = 1.6667e-8.
  EXPECT_NEAR(samples[5], 1.6666667e-8, 1e-14);
  EXPECT_NEAR(samples[14], 1.6666667e-8, 1e-14);
  EXPECT_EQ(samples[15], 0.0f);
}

// The step needs two conditions at once: recording switched on and the record call reporting the
// line as handled. Each half of the test takes away one of them and leaves the other in place.
TEST(SweepProcessor, RecordingIndicatorStepsOnlyForHandledLinesWhileRecording) {
  auto c = Sweep();
  SampleArray samples;
  samples.Resize(20);
  const auto bytes = Repeat(SampleWord::Make(1.0f, SampleTag::Raw), 2);
  RecordingOutputs notHandled;
  notHandled.recordHandled = false;
  ASSERT_TRUE(ProcessSweepChunk(Chunk(0, 2, bytes), c, samples, notHandled, nullptr));
  EXPECT_EQ(std::count(notHandled.calls.begin(), notHandled.calls.end(), "step"), 0);
  c.logFileParameters.FileRecordingOn = 0;
  RecordingOutputs off;
  ASSERT_TRUE(ProcessSweepChunk(Chunk(0, 2, bytes), c, samples, off, nullptr));
  EXPECT_EQ(std::count(off.calls.begin(), off.calls.end(), "step"), 0);
}

TEST(SweepProcessor, MassTableChunkPlaysTheSoundedRowFirst) {
  auto c = MassTable();
  // With the high limit tiny and the low limit huge, each value of the payload lies outside both,
  // so a comparison that led to an output would show up in the exact call list below.
  c.massTableParameters.Rows[0].HighAlarm = 1e-20;  // limits are kept, never compared
  c.massTableParameters.Rows[0].LowAlarm = 1e20;
  SampleArray samples;
  samples.Resize(40);
  RecordingOutputs out;
  // Passes 2 and 3: elements 4 .. 7, row 28 then row 44.
  const auto bytes =
      Words({SampleWord::Make(1.0f, SampleTag::Raw), SampleWord::Make(2.0f, SampleTag::Raw),
             SampleWord::Make(3.0f, SampleTag::Raw), SampleWord::Make(4.0f, SampleTag::Raw)});
  // The tone's offset within a pass counts enabled rows only. Mass 44 is at index 2 of the table
  // but at offset 1, so element 5 with value 2 is played; counting the disabled row would pick
  // element 6 and give "tone 3".
  ASSERT_TRUE(ProcessSweepChunk(Chunk(4, 4, bytes), c, samples, out, nullptr));
  // The sounded row is the second enabled one: element 4 + 1.
  EXPECT_EQ(out.calls, (std::vector<std::string>{"tone 2", "stream 4 4", "record table 4 4", "step",
                                                 "graph 40", "line 4"}));
  EXPECT_EQ(samples[4], 1.0f);
  EXPECT_EQ(samples[7], 4.0f);

  // The table's audio switch overrides the row's Sound, which is still set here, so the stream
  // becomes the first call.
  c.massTableParameters.AudioOutput = 0;
  RecordingOutputs silent;
  ASSERT_TRUE(ProcessSweepChunk(Chunk(4, 4, bytes), c, samples, silent, nullptr));
  EXPECT_EQ(silent.calls.front(), "stream 4 4");
  c.massTableParameters.AudioOutput = 1;
  c.massTableParameters.Rows[2].Sound = 0;  // the disabled row's Sound does not count
  RecordingOutputs none;
  ASSERT_TRUE(ProcessSweepChunk(Chunk(4, 4, bytes), c, samples, none, nullptr));
  EXPECT_EQ(none.calls.front(), "stream 4 4");
}

// Although the base configuration has recording on, this mode yields neither a stream, a record
// nor a step.
TEST(SweepProcessor, CalibrationChunkGoesToTheGraphOnly) {
  auto c = Sweep();
  c.operatingParameters.Selections.ModeCode = 6;
  SampleArray samples;
  // Larger than the 20 points of the configured sweep, so element 90 is accepted by the array's
  // size and not by the mass range.
  samples.Resize(100);
  RecordingOutputs out;
  // Written as raw bits: 0x447A0000 is the float 1000, and the 5 sits in the low three bits, where
  // StatusWithTotal also puts its tag.
  const auto bytes = Words({SampleWord{0x447A0005u}});
  ASSERT_TRUE(ProcessSweepChunk(Chunk(90, 1, bytes), c, samples, out, nullptr));
  EXPECT_EQ(out.calls, (std::vector<std::string>{"graph 100", "line 91"}));
  EXPECT_FLOAT_EQ(samples[90], 4.586357973e-3f);
}

// The range check must add start and count in more than 32 bits. In 32 bits 0xFFFFFFFF + 10 wraps
// to 9, which would pass as inside the array of 20. The end named in the message is exclusive, so
// start 10 would be the last to fit ten samples.
TEST(SweepProcessor, MalformedChunksAreRefusedWithoutTouchingTheArray) {
  const auto c = Sweep();
  const auto ten = Repeat(SampleWord::Make(1.0f, SampleTag::Raw), 10);
  struct Case {
    const char* name;
    SweepChunk chunk;
    const char* message;
  } cases[] = {
      {"payload one byte short",
       {0, 10, ten.data(), ten.size() - 1},
       "Sweep data reply refused: 10 samples asked for, 39 payload bytes received"},
      {"no payload",
       {0, 10, nullptr, 0},
       "Sweep data reply refused: 10 samples asked for, 0 payload bytes received"},
      {"reaches beyond the array",
       {11, 10, ten.data(), ten.size()},
       "Sweep data reply refused: samples 11 to 21 lie beyond the sweep of 20 points"},
      {"start far beyond",
       {0xFFFFFFFFu, 10, ten.data(), ten.size()},
       "Sweep data reply refused: samples 4294967295 to 4294967305 lie beyond the sweep of 20 "
       "points"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SampleArray samples;
    // A new zeroed array for each case, so that any nonzero element afterwards was written by the
    // refused chunk.
    samples.Resize(20);
    RecordingOutputs out;
    test::TraceCapture capture;
    EXPECT_FALSE(ProcessSweepChunk(k.chunk, c, samples, out, nullptr));
    EXPECT_TRUE(out.calls.empty());
    for (std::size_t i = 0; i < samples.Size(); ++i) EXPECT_EQ(samples[i], 0.0f);
    // Comparing the whole list also demands that a refusal is reported exactly once.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{k.message});
  }
}

// The start 18 and count 2 are given to BuildPacket for the request; the reply supplies only the
// sample bytes and its length.
TEST(SweepProcessor, ReplyTakesStartAndCountFromTheRequest) {
  const auto c = Sweep();
  device::DevicePacket packet;
  device::BuildPacket(device::DeviceCommand::read_sweep_data, 18, 2, 1234, nullptr, 0, 1, 1000,
                      115200, 2, 0, packet);
  const auto words = Repeat(SampleWord::Make(5.0f, SampleTag::Raw), 2);
  std::memcpy(packet.reply.data() + device::offset::payload, words.data(), words.size());
  // The payload's length follows from the reply's length less the frame overhead, here 8 bytes for
  // two samples. The chunk ends exactly at the array's end, 18 + 2 = 20, which is still valid.
  packet.replyLength = static_cast<std::uint32_t>(device::kFrameOverhead + words.size());
  SampleArray samples;
  samples.Resize(20);
  RecordingOutputs out;
  ASSERT_TRUE(ProcessSweepReply(packet, c, samples, out, nullptr));
  EXPECT_EQ(samples[18], 5.0f);
  EXPECT_EQ(samples[19], 5.0f);
  EXPECT_EQ(out.calls.back(), "line 20");

  // One byte short of the 8 needed; the packet is otherwise the one just accepted, so the length
  // alone causes the refusal.
  packet.replyLength = device::kFrameOverhead + 7;  // fewer bytes arrived than asked for
  test::TraceCapture capture;
  EXPECT_FALSE(ProcessSweepReply(packet, c, samples, out, nullptr));
}

// The configuration can change while the array still has its old size, so the graph's count has to
// be bounded by the array: 20, not 500.
TEST(SweepProcessor, GraphNeverReadsBeyondTheArray) {
  auto c = Sweep();
  c.scanParameters.HighMass = 50;  // the live configuration asks for 500 points
  SampleArray samples;
  samples.Resize(20);  // sized by the configuration last sent
  RecordingOutputs out;
  const auto bytes = Repeat(SampleWord::Make(1.0f, SampleTag::Raw), 1);
  ASSERT_TRUE(ProcessSweepChunk(Chunk(0, 1, bytes), c, samples, out, nullptr));
  // Index 3 is the graph only because stream, record and step come before it; with recording off
  // it would move forward.
  EXPECT_EQ(out.calls[3], "graph 20");
}

// In floating point a nonzero current divided by zero gives infinity and zero divided by zero
// gives NaN. The two words cover both, and each must reach the graph as kNoValue.
TEST(SweepProcessor, ZeroSensitivityKeepsInfinitiesOutOfTheOutputs) {
  auto c = Sweep();
  c.calibrationParameters.PartialSensitivity = 0;
  SampleArray samples;
  samples.Resize(20);
  RecordingOutputs out;
  const auto bytes = Words({SampleWord::Make(-1e-5f, SampleTag::PartialCurrent),
                            SampleWord::Make(0.0f, SampleTag::PartialCurrent)});
  ASSERT_TRUE(ProcessSweepChunk(Chunk(0, 2, bytes), c, samples, out, nullptr));
  EXPECT_EQ(out.graphValues[0], kNoValue);
  EXPECT_EQ(out.graphValues[1], kNoValue);
}

// The number in the first brackets counts within the chunk, the second is the element in the
// array: 5 + 1 = 6 for the second word.
TEST(SweepProcessor, DatapointTraceWhenSwitchedOn) {
  const auto c = Sweep();
  SampleArray samples;
  samples.Resize(20);
  RecordingOutputs out;
  const auto bytes = Repeat(SampleWord::Make(42.0f, SampleTag::Raw), 2);
  test::TraceCapture capture;
  trace::Debug().traceDatapoints = true;
  ProcessSweepChunk(Chunk(5, 2, bytes), c, samples, out, nullptr);
  // The switch is shared state that outlives the test, so it has to be put back; the second call
  // then shows that nothing more is traced.
  trace::Debug().traceDatapoints = false;
  ProcessSweepChunk(Chunk(5, 2, bytes), c, samples, out, nullptr);
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{" [0]  sample[5] 42", " [1]  sample[6] 42"}));
}

// The tag replaces the low three bits of the float and must lie in 0 to 7. For -0.001 and tag 3,
// 0xBA83126F becomes 0xBA83126B, a change far below the digits the tests compare.
std::array<std::uint8_t, device::kStatusPayloadSize> StatusWithTotal(float value, int tag) {
  device::StatusPayload s;
  s.totalPressureWord = (std::bit_cast<std::uint32_t>(value) & ~7u) | static_cast<unsigned>(tag);
  return s.Encode();
}

// One and the same status word is shown in four units. Pascal is the torr value times about 133.3,
// 3.012e-7 to 4.015e-5; the user calibration shows the same number as the ion current but without
// a unit.
TEST(PressureUpdates, TotalPressureFromTheOperatingStatus) {
  struct Case {
    int units;
    const char* text;
  } cases[] = {{config::kIdUnitsTorr, "3.012e-07 torr"},
               {config::kIdUnitsPascal, "4.015e-05 pa"},
               {config::kIdUnitsIonCurrent, "3.012e-09 amps"},
               {config::kIdUnitsUserCal, "3.012e-09"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.units);
    // Made anew for each unit because the call writes its results into the configuration's
    // outputs.
    auto c = Sweep();
    c.operatingParameters.Selections.PressureUnitsId = k.units;
    RecordingOutputs out;
    const auto payload = StatusWithTotal(-0.001f, 3);
    ASSERT_TRUE(ApplyOperatingStatus(payload.data(), payload.size(), c, out, nullptr));
    EXPECT_EQ(c.outputs.TotalPressureText, k.text);
    EXPECT_EQ(out.calls, std::vector<std::string>{std::string("total ") + k.text});
    // The current is the same for all four units, so the choice of unit does not alter it.
    EXPECT_NEAR(c.outputs.BACurrent, 3.012048e-9, 1e-14);
  }
}

TEST(PressureUpdates, ShortStatusIsNotDecoded) {
  auto c = Sweep();
  // Values that differ from what a decoded status would leave make a partial write visible.
  c.outputs.TotalPressureOut = 7.0f;
  c.outputs.PowerSupply = 3.0f;
  RecordingOutputs out;
  const auto payload = StatusWithTotal(-0.001f, 3);
  test::TraceCapture capture;
  // The buffer really holds all 96 bytes; only the length passed in is short, and that alone must
  // stop the decoding before any output is changed.
  EXPECT_FALSE(ApplyOperatingStatus(payload.data(), 95, c, out, nullptr));
  EXPECT_EQ(c.outputs.TotalPressureOut, 7.0f);
  EXPECT_EQ(c.outputs.PowerSupply, 3.0f);
  EXPECT_TRUE(out.calls.empty());
  EXPECT_EQ(capture.Messages(),
            std::vector<std::string>{
                "Operating status reply not decoded: 95 payload bytes received, 96 expected"});
}

TEST(PressureUpdates, PiraniPressureInTorrOrPascal) {
  auto c = Sweep();
  RecordingOutputs out;
  ApplyPiraniPressure(1.2e-3f, c, out);
  EXPECT_EQ(c.outputs.PiraniPressureText, "1.20e-03 torr");
  EXPECT_FLOAT_EQ(c.outputs.PiraniPressureOut, 1.2e-3f);
  c.operatingParameters.Selections.PressureUnitsId = config::kIdUnitsPascal;
  // The argument is in torr whatever unit is selected; only the text is converted, 1.2e-3 * 133.3
  // = 0.16.
  ApplyPiraniPressure(1.2e-3f, c, out);
  EXPECT_EQ(c.outputs.PiraniPressureText, "1.60e-01 pa");
  // This field stays in torr after the switch to pascal.
  EXPECT_NEAR(c.outputs.PiraniPressureTorr, 1.2e-3, 1e-9);
  EXPECT_EQ(out.calls, (std::vector<std::string>{"pirani 1.20e-03 torr", "pirani 1.60e-01 pa"}));
}

}  // namespace
}  // namespace ostrimo::data
