// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Processing of one read_sweep_data reply and of the pressures carried by the other replies.
// Runs on the GUI thread when a reply arrives.

#include <cstddef>
#include <cstdint>

class QObject;

namespace ostrimo::config {
class SensorConfiguration;
}
namespace ostrimo::device {
struct DevicePacket;
}

namespace ostrimo::data {

class SampleArray;
class SweepOutputs;

struct SweepChunk {
  std::uint32_t start = 0;  // first sample index s
  std::uint32_t count = 0;  // sample count n
  const std::uint8_t* words = nullptr;
  std::size_t byteCount = 0;  // payload bytes actually received
};

// Converts the chunk into samples[s .. s+n-1] by the configured mode and hands it to the
// outputs. A chunk whose payload holds fewer than 4 x n bytes, or that would reach beyond the
// array, is refused with an error traced to log: nothing is written and no output is called.
bool ProcessSweepChunk(const SweepChunk& chunk, const config::SensorConfiguration& configuration,
                       SampleArray& samples, SweepOutputs& outputs, QObject* log);

// ProcessSweepChunk in two halves, so that the cycle can ask for the next chunk in between:
// the checks and the conversion (false, traced, when the chunk is refused), then the hand-over
// of the converted samples to the outputs.
bool ConvertSweepChunk(const SweepChunk& chunk, const config::SensorConfiguration& configuration,
                       SampleArray& samples, QObject* log);
void HandOutSweepChunk(const SweepChunk& chunk, const config::SensorConfiguration& configuration,
                       const SampleArray& samples, SweepOutputs& outputs);

// The chunk of a completed read_sweep_data exchange: s and n from the request, the words from
// the reply (valid while the packet is).
SweepChunk SweepReplyChunk(const device::DevicePacket& packet);

// The same for a completed read_sweep_data exchange: s and n come from the request, the words
// from the reply.
bool ProcessSweepReply(const device::DevicePacket& packet,
                       const config::SensorConfiguration& configuration, SampleArray& samples,
                       SweepOutputs& outputs, QObject* log);

// A good get_operating_status reply: decodes the status payload into the Outputs block
// (read-backs, BACurrent, TotalPressureOut and its text) and reports the total pressure.
// A payload shorter than 96 bytes is not decoded (error traced; false).
bool ApplyOperatingStatus(const std::uint8_t* payload, std::size_t length,
                          config::SensorConfiguration& configuration, SweepOutputs& outputs,
                          QObject* log);

// The Pirani pressure in Torr of a good reply's header: kept with the configuration, shown in
// the pressure units (Torr or Pascal, never amperes).
void ApplyPiraniPressure(float piraniTorr, config::SensorConfiguration& configuration,
                         SweepOutputs& outputs);

}  // namespace ostrimo::data
