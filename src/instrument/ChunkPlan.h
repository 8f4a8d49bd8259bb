// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a sweep is fetched: chunks sized so that about PacketFrequency read_sweep_data requests
// are made per second of sweep time. Plain functions, any thread.

#include <cstdint>

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::instrument {

inline constexpr std::uint32_t kMaxChunkSamples = 375;

struct ChunkPlan {
  std::uint32_t size = 0;  // samples per request
  double sweepRate = 0;    // samples per second, for the reply time limit
  bool send = true;        // false in mass table modes without an enabled row
};

ChunkPlan PlanChunks(const config::SensorConfiguration& configuration);

struct ChunkRequest {
  std::uint32_t start = 0;         // p1
  std::uint32_t count = 0;         // p2
  std::uint32_t continuation = 0;  // start of the next chunk; 0 after the last
  bool last = false;
};

ChunkRequest NextChunk(std::uint32_t start, std::uint32_t size, std::uint32_t total);

}  // namespace ostrimo::instrument
