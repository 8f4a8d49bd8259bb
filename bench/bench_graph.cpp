// SPDX-License-Identifier: GPL-3.0-or-later
// The main graph at the largest sweep (65,535 points): one redraw on a logarithmic axis, and
// taking one chunk's data plus the progress marker without the redraw. Offscreen platform.
#include <QApplication>
#include <cmath>

#include "Headline.h"
#include "OffscreenApplication.h"
#include "config/SensorConfiguration.h"
#include "data/SampleArray.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"

using namespace ostrimo;

namespace {

constexpr int kPoints = 65535;

// 13107 amu at 5 points per amu: 65,535 points.
config::SensorConfiguration LargestSweep() {
  config::SensorConfiguration c;
  c.operatingParameters.Selections.ModeTextId = 147;
  c.scanParameters.LowMass = 1;
  c.scanParameters.HighMass = 13107;
  c.scanParameters.SamplesPerAMU = 5;
  c.plotParameters.LogYAxis = 1;
  return c;
}

// A spectrum-like array: a peak at every amu over a noise floor.
data::SampleArray Spectrum() {
  data::SampleArray s;
  s.Resize(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double x = std::fmod(i / 5.0, 1.0) - 0.5;
    s[static_cast<std::size_t>(i)] =
        static_cast<float>(1e-11 + 1e-7 * std::exp(-x * x * 40) / (1 + (i / 5) % 50));
  }
  return s;
}

struct Panel {
  Panel() {
    panel.resize(1000, 600);
    panel.Build(LargestSweep());
    panel.show();
    QApplication::processEvents();
    panel.Update(samples, kPoints);
  }
  data::SampleArray samples = Spectrum();
  ui::graph::MainGraphPanel panel;
};

void BM_GraphReplot65535Log(benchmark::State& state) {
  Panel p;
  for (auto _ : state) p.panel.Graph()->ReplotNow();
}
BENCHMARK(BM_GraphReplot65535Log)->Unit(benchmark::kMillisecond);

// One chunk of 375 samples arrives: the whole array goes to the graph, the marker moves.
void BM_GraphUpdateChunk(benchmark::State& state) {
  Panel p;
  std::uint32_t position = 0;
  for (auto _ : state) {
    for (int i = 0; i < 375; ++i) p.samples[(position + i) % kPoints] *= 1.0001f;
    p.panel.Update(p.samples, kPoints);
    position = (position + 375) % kPoints;
    p.panel.MoveMarker(position);
  }
}
BENCHMARK(BM_GraphUpdateChunk)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApplication app(argc, argv);
  auto reporter = bench::RunBenchmarks(argc, argv);
  bench::Headline("graph_replot_65535_log",
                  reporter.secondsPerIteration["BM_GraphReplot65535Log"] * 1e3, "ms");
  bench::Headline("graph_update_chunk", reporter.secondsPerIteration["BM_GraphUpdateChunk"] * 1e3,
                  "ms");
  return 0;
}
