// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/ChunkPlan.h"

#include <algorithm>
#include <cmath>

#include "config/EnumerationTexts.h"
#include "config/SensorConfiguration.h"
#include "data/ScanMode.h"

namespace ostrimo::instrument {

namespace {

// Works out how many samples each read request asks for and where the next request starts.
// PlanChunks divides the sample rate by the request rate and rounds down with Truncate, which
// turns NaN and anything not positive into 0 and limits large values to 32 bits. NextChunk then
// cuts the chunk at the end of the sweep and marks the last one.
std::uint32_t Truncate(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

ChunkPlan PlanChunks(const config::SensorConfiguration& c) {
  const auto& op = c.operatingParameters;
  // The controller's request rate travels as a single-precision value.
  double f = static_cast<float>(c.communicationParameters.PacketFrequency);
  if (!(f > 0)) f = 5.0;  // the communications page never leaves it at 0
  const double z = op.Selections.AutoZeroId == config::kIdAutoZeroPerSample ? 0.5 : 1.0;
  const double scanSpeed = c.scanParameters.ScanSpeed;

  ChunkPlan plan;
  switch (op.Selections.ModeCode) {
    case data::kModeMassTable:
    case data::kModeTrend: {
      const auto k = static_cast<std::uint32_t>(c.massTableParameters.EnabledCount());
      const double t = c.massTableParameters.CycleSum();
      if (k == 0 || !(t > 0)) {
        plan.send = false;
        return plan;
      }
      const double passesPerSecond = z / t;
      std::uint32_t passes = std::max(1u, Truncate(passesPerSecond / f));
      passes = std::min(passes, kMaxChunkSamples / k);
      // Chunks hold whole passes over the rows. With 4 rows, a cycle of 0.5, no auto zero and f =
      // 0.5, there are 2 passes per second, so 4 passes or 16 samples per request. Above 375 rows
      // the cap gives 0 passes, and max restores one.
      plan.size = std::max(1u, passes) * k;
      plan.sweepRate = k * passesPerSecond;
      return plan;
    }
    case data::kModeCalibration:
      // Ten over a single-precision rate stays in single precision: 10 / 0.2f is 50, not 49.
      plan.size = std::max(1u, Truncate(10.0f / static_cast<float>(f)));
      plan.sweepRate = scanSpeed;
      return plan;
    default:
      plan.sweepRate = scanSpeed * z;
      plan.size = std::clamp(Truncate(plan.sweepRate / f), 1u, kMaxChunkSamples);
      return plan;
  }
}

ChunkRequest NextChunk(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
  ChunkRequest r;
  r.start = start;
  // With start 360, size 100 and total 400, count is 40 and the chunk is the last.
  r.count = start < total ? std::min(size, total - start) : 0;
  const std::uint64_t next = static_cast<std::uint64_t>(start) + r.count;
  if (next >= total) {
    r.continuation = 0;
    r.last = true;
  } else {
    r.continuation = static_cast<std::uint32_t>(next);
  }
  return r;
}

}  // namespace ostrimo::instrument
