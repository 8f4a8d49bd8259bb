// SPDX-License-Identifier: GPL-3.0-or-later
// The status strip taking one status reply: the communication strip steps, the filament and
// degas words of the reply are shown and the readouts are refreshed from the configuration, as
// the instrument control does at the end of every sweep. Measured on the strip alone, with the
// outputs page that the strip's refresh feeds, and with the strip painted as well. Runs on the
// offscreen platform.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "Headline.h"
#include "OffscreenApplication.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "platform/Messages.h"
#include "ui/pages/COutputsPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/PageIds.h"
#include "ui/view/StatusPanel.h"

using namespace ostrimo;

namespace {

constexpr std::uint32_t kSleepCountsPerSecond = 288000, kDegasCountsPerSecond = 36000;

// A shown strip fed from one configuration, optionally with the outputs page it feeds.
struct Strip {
  explicit Strip(bool withOutputsPage) {
    c.outputs.PiraniPressureText = "3.20e-03 torr";
    panel = std::make_unique<ui::StatusPanel>(
        ui::StatusPanel::Sources{[this]() -> const config::SensorConfiguration& { return c; },
                                 [] { return ui::StatusPanel::StreamState::Waiting; }});
    if (withOutputsPage) {
      pages = std::make_unique<ui::CSetupPages>();
      pages->resize(480, 600);
      pages->AddPage(ui::page::kOutputsTitle, ui::page::kOutputs, ui::page::kOutputs,
                     [] { return std::make_unique<ui::COutputsPage>(); });
      pages->show();
      // As the sensor view does after every refresh of the readouts.
      QObject::connect(panel.get(), &ui::StatusPanel::ReadoutsRefreshed, pages.get(), [this] {
        platform::BroadcastShallow(pages.get(), platform::UWM_UPDATE_OUTPUTS_PAGE,
                                   reinterpret_cast<platform::WParam>(&c), 0);
      });
    }
    panel->resize(panel->sizeHint());
    panel->show();
    QCoreApplication::processEvents();
  }

  // One reply: the words move on each time, so every part of the strip has something to change.
  void Reply(int i) {
    const auto n = static_cast<std::uint32_t>(i % 600);
    c.outputs.TotalPressureText = i % 2 ? "1.234e-05 torr" : "1.236e-05 torr";
    c.outputs.TotalPressureOut = 1.234e-5f + static_cast<float>(n) * 1e-9f;
    panel->StepCommActivity();
    panel->FilamentDisplay(3, kSleepCountsPerSecond * (900 - n));
    panel->DegasDisplay(kDegasCountsPerSecond * (600 - n));
    panel->StatusRefreshed(c.outputs);
  }

  config::SensorConfiguration c;
  std::unique_ptr<ui::CSetupPages> pages;
  std::unique_ptr<ui::StatusPanel> panel;
};

void BM_StatusRefresh(benchmark::State& state) {
  Strip strip(false);
  int i = 0;
  for (auto _ : state) strip.Reply(i++);
}
BENCHMARK(BM_StatusRefresh)->Unit(benchmark::kMicrosecond);

void BM_StatusRefreshWithOutputsPage(benchmark::State& state) {
  Strip strip(true);
  int i = 0;
  for (auto _ : state) strip.Reply(i++);
}
BENCHMARK(BM_StatusRefreshWithOutputsPage)->Unit(benchmark::kMicrosecond);

// The reply and then the event loop's pass that draws what it changed.
void BM_StatusRefreshPainted(benchmark::State& state) {
  Strip strip(false);
  int i = 0;
  for (auto _ : state) {
    strip.Reply(i++);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_StatusRefreshPainted)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApplication app(argc, argv);
  auto reporter = bench::RunBenchmarks(argc, argv);
  auto us = [&](const char* name) { return reporter.secondsPerIteration[name] * 1e6; };
  std::printf("status_refresh with the outputs page: %.3g us\n",
              us("BM_StatusRefreshWithOutputsPage"));
  std::printf("status_refresh with the strip painted: %.3g us\n", us("BM_StatusRefreshPainted"));
  bench::Headline("status_refresh", us("BM_StatusRefresh"), "us");
  return 0;
}
