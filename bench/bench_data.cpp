// SPDX-License-Identifier: GPL-3.0-or-later
// Sample conversion throughput (tag 1 partial currents in Torr, one core) and the time to build
// and encode an operating parameter block.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "Headline.h"
#include "config/SensorConfiguration.h"
#include "data/SampleConversion.h"
#include "data/SampleWord.h"
#include "device/OperatingParameterBlock.h"

using namespace ostrimo;

namespace {

// At four bytes a word, one chunk is 262,140 bytes.
constexpr std::size_t kWords = 65535;  // the largest sweep

// The settings both benchmarks start from. The mass range and samples per amu here do not set the
// length of the conversion run, which is kWords.
config::SensorConfiguration Typical() {
  config::SensorConfiguration c;
  auto& op = c.operatingParameters;
  op.Focus1 = -18;
  op.ElectronEnergy = 70;
  op.FilamentEmission = 2;
  op.Filament = 1;
  op.Selections.PressureUnitsId = config::kIdUnitsTorr;
  c.scanParameters.LowMass = 1;
  c.scanParameters.HighMass = 100;
  c.scanParameters.SamplesPerAMU = 10;
  auto& cal = c.calibrationParameters;
  cal.LowCalMass = 1;
  cal.HighCalMass = 100;
  cal.LowCalResolution = 580;
  cal.HighCalResolution = 600;
  cal.LowCalIonEnergy = 5;
  cal.HighCalIonEnergy = 6;
  cal.PartialSensitivity = 6e-4;
  cal.TotalSensitivity = 10;
  c.plotParameters.LogYAxis = 1;
  return c;
}

void BM_SampleConversion(benchmark::State& state) {
  std::mt19937 rng(1);
  // Mean and deviation are equal in size, so most currents are negative and about one in six is
  // positive.
  std::normal_distribution<float> current(-1e-5f, 1e-5f);
  std::vector<std::uint8_t> bytes(4 * kWords);
  for (std::size_t i = 0; i < kWords; ++i) {
    const auto w = data::SampleWord::Make(current(rng), data::SampleTag::PartialCurrent);
    // Lowest byte first: a word of 0x11223344 is stored as 44 33 22 11.
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<std::uint8_t>(w.bits >> (8 * b));
  }
  std::vector<float> out(kWords);
  const auto configuration = Typical();
  for (auto _ : state) {
    // Made inside the loop, so its set-up counts in the time, spread over the 65,535 words of the
    // chunk.
    const data::SampleConverter converter(configuration);
    converter.ConvertChunk(bytes.data(), kWords, out.data());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the output as read, so the writes to it cannot be dropped.
    benchmark::ClobberMemory();
  }
  // Gives the console report its items per second; the headline works out its own rate from the
  // time per iteration.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kWords));
}
BENCHMARK(BM_SampleConversion);

void BM_ParamBlockBuild(benchmark::State& state) {
  auto configuration = Typical();
  configuration.operatingParameters.Selections.ModeCode = 2;
  configuration.massTableParameters.Samples = 10;
  // Fifteen enabled rows with masses 2, 5, 8 and so on up to 44, each with its own dwell index
  // from 0 to 14.
  for (int i = 0; i < 15; ++i) {
    config::MassTableRow r;
    r.Enabled = 1;
    r.Mass = 2 + 3 * i;
    r.DwellIndex = i;
    configuration.massTableParameters.Rows.push_back(r);
  }
  // One block serves every iteration; Build and Encode are both timed, the configuration is not.
  device::OperatingParameterBlock block;
  for (auto _ : state) {
    block.Build(configuration);
    auto bytes = block.Encode();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ParamBlockBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  auto reporter = bench::RunBenchmarks(argc, argv);
  const auto& t = reporter.secondsPerIteration;
  // The console report may leave a colour reset at the start of the next line: start afresh so
  // that each headline begins its line.
  std::printf("\n");
  if (auto it = t.find("BM_SampleConversion"); it != t.end()) {
    // Words per second in millions: 1 ms per iteration would give 65.535.
    bench::Headline("sample_conversion", kWords / it->second / 1e6, "Msamples/s");
  }
  if (auto it = t.find("BM_ParamBlockBuild"); it != t.end()) {
    bench::Headline("param_block_build", it->second * 1e6, "us");
  }
  return 0;
}
