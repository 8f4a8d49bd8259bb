// SPDX-License-Identifier: GPL-3.0-or-later
// Gathering a configuration from every setup page of a sensor window, as the view does at each
// idle validity query and before every restart. Runs on the offscreen platform.

#include "Headline.h"
#include "OffscreenApplication.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/PageSet.h"

using namespace ostrimo;

namespace {

// A setup container with every page of the set, after their initial updates.
struct AllPages {
  AllPages() {
    container.resize(480, 700);
    ui::AddSensorPages(container);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  ui::CSetupPages container;
};

void Gather(AllPages& pages, platform::LParam kind) {
  config::SensorConfiguration c;
  platform::BroadcastDeep(&pages.container, platform::UWM_GATHER_CONFIG,
                          reinterpret_cast<platform::WParam>(&c), kind);
  benchmark::DoNotOptimize(c);
}

void BM_PageGatherAll(benchmark::State& state) {
  AllPages pages;
  for (auto _ : state) Gather(pages, 0);
}
BENCHMARK(BM_PageGatherAll)->Unit(benchmark::kMicrosecond);

void BM_PageGatherApplied(benchmark::State& state) {
  AllPages pages;
  for (auto _ : state) Gather(pages, ui::kGatherApplied);
}
BENCHMARK(BM_PageGatherApplied)->Unit(benchmark::kMicrosecond);

// The validity query of the view's idle handler.
void BM_PageValidityQuery(benchmark::State& state) {
  AllPages pages;
  for (auto _ : state) {
    int allValid = 1, anyModified = 0;
    platform::BroadcastDeep(&pages.container, platform::UWM_QUERY_VALIDITY,
                            reinterpret_cast<platform::WParam>(&allValid),
                            reinterpret_cast<platform::LParam>(&anyModified));
    benchmark::DoNotOptimize(allValid);
  }
}
BENCHMARK(BM_PageValidityQuery)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApplication app(argc, argv);
  auto reporter = bench::RunBenchmarks(argc, argv);
  bench::Headline("page_gather_all", reporter.secondsPerIteration["BM_PageGatherAll"] * 1e3, "ms");
  bench::Headline("page_validity_query", reporter.secondsPerIteration["BM_PageValidityQuery"] * 1e3,
                  "ms");
  return 0;
}
