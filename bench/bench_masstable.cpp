// SPDX-License-Identifier: GPL-3.0-or-later
// Gathering the mass table page with 15 rows: from its cache (nothing changed since the last
// gather) and rebuilt after a cell changed. Runs on the offscreen platform.

#include "Headline.h"
#include "OffscreenApplication.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/pages/CMassTablePage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/MassGrid.h"

using namespace ostrimo;

namespace {

// A mass table page in a setup container, loaded with 15 enabled rows.
struct FullTable {
  FullTable() {
    container.resize(760, 520);
    container.AddPage(7008, 141, 141, [] { return std::make_unique<ui::CMassTablePage>(); });
    page = static_cast<ui::CMassTablePage*>(container.PageAt(0));
    config::SensorConfiguration c;
    c.massTableParameters.Present = 1;
    c.massTableParameters.Samples = 100;
    for (int i = 0; i < ui::CMassTablePage::kMaxRows; ++i) {
      config::MassTableRow r;
      r.Enabled = 1;
      r.Mass = 2 + 2 * i;
      r.Description = "Channel";
      r.Color = "Lime";
      r.Dwell = "42 ms";
      r.HighAlarm = 1e-5;
      r.LowAlarm = 1e-9;
      c.massTableParameters.Rows.push_back(r);
    }
    platform::SendMessage(page, platform::UWM_SCATTER_CONFIG,
                          reinterpret_cast<platform::WParam>(&c));
  }
  void Gather(config::SensorConfiguration& out) {
    platform::SendMessage(page, platform::UWM_GATHER_CONFIG,
                          reinterpret_cast<platform::WParam>(&out));
  }
  ui::CSetupPages container;
  ui::CMassTablePage* page;
};

void BM_MassTableGatherCached(benchmark::State& state) {
  FullTable table;
  config::SensorConfiguration warm;
  table.Gather(warm);
  for (auto _ : state) {
    config::SensorConfiguration c;
    table.Gather(c);
    benchmark::DoNotOptimize(c.massTableParameters.Rows.data());
  }
}
BENCHMARK(BM_MassTableGatherCached)->Unit(benchmark::kMicrosecond);

void BM_MassTableGatherRebuilt(benchmark::State& state) {
  FullTable table;
  int i = 0;
  for (auto _ : state) {
    // A changed description makes the next gather read the grid again.
    table.page->Grid()->SetText(0, ui::grid::kDescription, (i++ & 1) ? "A" : "B");
    config::SensorConfiguration c;
    table.Gather(c);
    benchmark::DoNotOptimize(c.massTableParameters.Rows.data());
  }
}
BENCHMARK(BM_MassTableGatherRebuilt)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApplication app(argc, argv);
  auto reporter = bench::RunBenchmarks(argc, argv);
  bench::Headline("masstable_gather",
                  reporter.secondsPerIteration["BM_MassTableGatherCached"] * 1e6, "us");
  bench::Headline("masstable_gather_rebuilt",
                  reporter.secondsPerIteration["BM_MassTableGatherRebuilt"] * 1e6, "us");
  return 0;
}
