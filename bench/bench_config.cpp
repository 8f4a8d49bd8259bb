// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving a full configuration file (every block, three mass table rows, graph entries
// and window placements), through the file system as the configuration page does it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Headline.h"
#include "config/ConfigFixtures.h"
#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"

using namespace ostrimo;

namespace {

// Set by main before the benchmarks run, and shared by saving and loading. The load benchmark
// reads the file that main or the save benchmark wrote last.
std::string g_path;

void BM_ConfigSave(benchmark::State& state) {
  config::SensorConfiguration c = config::testing::FullConfiguration();
  // SaveConfiguration takes no path of its own here; the configuration carries it. Each iteration
  // writes the same file again.
  c.configurationParameters.Filename = g_path;
  for (auto _ : state) benchmark::DoNotOptimize(config::SaveConfiguration(c));
}
BENCHMARK(BM_ConfigSave);

void BM_ConfigLoad(benchmark::State& state) {
  for (auto _ : state) {
    // A new object each time, so that no load starts from the values of the one before; making it
    // is part of the measured time.
    config::SensorConfiguration c;
    if (!config::LoadConfigurationFile(c, g_path, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_ConfigLoad);

// The same without the file system: the text alone.
void BM_ConfigWriteText(benchmark::State& state) {
  config::SensorConfiguration c = config::testing::FullConfiguration();
  for (auto _ : state) benchmark::DoNotOptimize(config::WriteConfigurationText(c));
}
BENCHMARK(BM_ConfigWriteText);

void BM_ConfigParseText(benchmark::State& state) {
  config::SensorConfiguration full = config::testing::FullConfiguration();
  // The text is made once, outside the loop. Cutting it up is inside, so the time covers both
  // cutting and loading.
  const std::string text = config::WriteConfigurationText(full);
  for (auto _ : state) {
    config::SensorConfiguration c;
    benchmark::DoNotOptimize(
        config::LoadConfiguration(c, "b.cfg", config::CutConfigurationText(text), false));
  }
}
BENCHMARK(BM_ConfigParseText);

}  // namespace

int main(int argc, char** argv) {
  // A writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/ostrimo-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_path = std::string(dir) + "/full.cfg";
  config::SensorConfiguration c = config::testing::FullConfiguration();
  c.configurationParameters.Filename = g_path;
  // The file must exist before the run: with a filter that selects only the load benchmark,
  // nothing else would write it.
  if (!config::SaveConfiguration(c)) return 1;

  auto reporter = bench::RunBenchmarks(argc, argv);
  ::unlink(g_path.c_str());
  ::rmdir(dir);
  // The lookup adds a zero for a name that is absent, so a benchmark that was filtered out is
  // printed as 0.
  bench::Headline("config_load", reporter.secondsPerIteration["BM_ConfigLoad"] * 1e6, "us");
  bench::Headline("config_save", reporter.secondsPerIteration["BM_ConfigSave"] * 1e6, "us");
  return 0;
}
