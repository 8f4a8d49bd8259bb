// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "config/EnumerationTexts.h"
#include "config/SensorConfiguration.h"
#include "instrument/ChunkPlan.h"

using namespace ostrimo;
using namespace ostrimo::instrument;

namespace {

// Checks how a sweep is cut into read requests. PlanChunks turns a configuration into a chunk size
// and a rate, and NextChunk then walks a sweep of a given length in chunks of a given size. Sweep
// and Row build configurations in memory, and Chunks feeds each continuation back as the next
// start until a chunk is marked last.
config::SensorConfiguration Sweep(double scanSpeed, double frequency, int autoZeroId,
                                  int mode = 0) {
  config::SensorConfiguration c;
  c.scanParameters.ScanSpeed = scanSpeed;
  c.communicationParameters.PacketFrequency = frequency;
  c.operatingParameters.Selections.AutoZeroId = autoZeroId;
  c.operatingParameters.Selections.ModeCode = mode;
  return c;
}

config::MassTableRow Row(int dwellIndex) {
  config::MassTableRow r;
  r.Enabled = 1;
  r.DwellIndex = dwellIndex;
  return r;
}

// Ends only when NextChunk marks a chunk as last, so a total of 0 must also yield a marked chunk.
std::vector<ChunkRequest> Chunks(std::uint32_t size, std::uint32_t total) {
  std::vector<ChunkRequest> out;
  std::uint32_t s = 0;
  for (;;) {
    out.push_back(NextChunk(s, size, total));
    if (out.back().last) return out;
    s = out.back().continuation;
  }
}

}  // namespace

TEST(ChunkPlan, SizesByMode) {
  struct Case {
    const char* name;
    config::SensorConfiguration c;
    std::uint32_t size;
    double rate;
  };
  // The size is the rate divided by the packet frequency: 1000 / 5 = 200, and 500 / 5 = 100 with
  // zeroing. The bounds show where the quotient is 0.02, raised to 1, or 2000, lowered to 375.
  // Calibration expects 50 although 48 / 0.2 is 240.
  std::vector<Case> cases = {
      {"sweep at 1000/s, 5 requests/s", Sweep(1000, 5, config::kIdAutoZeroOff), 200, 1000},
      {"zeroing per sample halves the rate", Sweep(1000, 5, config::kIdAutoZeroPerSample), 100,
       500},
      {"0.1 amu/s raises 0 to 1", Sweep(0.1, 5, config::kIdAutoZeroOff), 1, 0.1},
      {"never above 375", Sweep(1000, 0.5, config::kIdAutoZeroOff), 375, 1000},
      {"bar mode as sweep", Sweep(288, 2, config::kIdAutoZeroOff, 1), 144, 288},
      {"calibration at 0.2/s", Sweep(48, 0.2, config::kIdAutoZeroOff, 6), 50, 48},
  };
  for (const auto& c : cases) {
    const ChunkPlan p = PlanChunks(c.c);
    EXPECT_TRUE(p.send) << c.name;
    EXPECT_EQ(p.size, c.size) << c.name;
    EXPECT_DOUBLE_EQ(p.sweepRate, c.rate) << c.name;
  }
}

TEST(ChunkPlan, MassTableChunksAreWholePasses) {
  // Four rows at 1 ms dwell (1000 samples/s): T = 5 x 4 / 1000 = 0.02 s, 50 passes/s.
  auto c = Sweep(0, 0.1, config::kIdAutoZeroOff, 2);
  for (int i = 0; i < 4; ++i) c.massTableParameters.Rows.push_back(Row(0));
  ChunkPlan p = PlanChunks(c);
  EXPECT_EQ(p.size, 372u);  // 500 passes per request, lowered to 375 / 4 = 93 passes
  // 50 passes/s of four values each; the ScanSpeed of 0 plays no part.
  EXPECT_DOUBLE_EQ(p.sweepRate, 200.0);
  c.communicationParameters.PacketFrequency = 5;  // 10 passes per request
  p = PlanChunks(c);
  EXPECT_EQ(p.size, 40u);
  EXPECT_EQ(p.size % 4, 0u);
  // The rows stay in the table, so the Enabled flags decide, not the number of rows.
  c.massTableParameters.Rows[0].Enabled = 0;
  c.massTableParameters.Rows[1].Enabled = 0;
  c.massTableParameters.Rows[2].Enabled = 0;
  c.massTableParameters.Rows[3].Enabled = 0;
  EXPECT_FALSE(PlanChunks(c).send);  // nothing is read without an enabled row
}

TEST(ChunkPlan, ChunksCoverTheSweepAndMarkTheLast) {
  auto chunks = Chunks(200, 1000);
  ASSERT_EQ(chunks.size(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(chunks[i].start, 200 * i);
    EXPECT_EQ(chunks[i].count, 200u);
    EXPECT_EQ(chunks[i].last, i == 4);
  }
  // After the last chunk the continuation goes back to 0, where the next sweep starts.
  EXPECT_EQ(chunks[4].continuation, 0u);
  chunks = Chunks(375, 1000);
  ASSERT_EQ(chunks.size(), 3u);
  // What two full chunks leave over: 1000 - 2 x 375.
  EXPECT_EQ(chunks[2].count, 250u);
  const ChunkRequest empty = NextChunk(0, 200, 0);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_TRUE(empty.last);
}
