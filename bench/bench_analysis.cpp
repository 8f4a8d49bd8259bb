// SPDX-License-Identifier: GPL-3.0-or-later
// The gas composition fit of one sweep: the shipped library's gases over masses 1 to 100, from
// the sweep's samples (10 per amu) to the fitted pressures, uncertainties and warnings.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Headline.h"
#include "analysis/CompositionFit.h"

using namespace ostrimo;

namespace {

// Both end masses count, so a sweep holds (100 - 1 + 1) * 10 = 1000 samples.
constexpr int kLow = 1, kHigh = 100, kPerAmu = 10;

struct Sweep {
  analysis::GasLibrary library = analysis::ReadGasLibraryFile(":/analysis/gases.xml");
  std::vector<float> samples;

  // Air with water, hydrogen and a little pump oil, each peak a few points wide, 3 % noise.
  Sweep() {
    std::vector<int> masses;
    for (int m = kLow; m <= kHigh; ++m) masses.push_back(m);
    analysis::FitOptions all;
    const analysis::CompositionFitter model(library, masses, all);
    // Gases outside the mixture keep a pressure of zero and so add nothing to the peaks.
    Eigen::VectorXd p = Eigen::VectorXd::Zero(model.Model().cols());
    const std::vector<std::pair<const char*, double>> mixture = {
        {"H2O", 6e-8}, {"N2", 3e-8}, {"O2", 8e-9},       {"Ar", 4e-10},
        {"CO2", 2e-9}, {"H2", 2e-8}, {"Pump oil", 5e-10}};
    for (const auto& [name, pressure] : mixture) {
      for (std::size_t j = 0; j < model.GasNames().size(); ++j) {
        if (model.GasNames()[j] == name) p(static_cast<Eigen::Index>(j)) = pressure;
      }
    }
    // One row per entry of masses, so the peak of mass m is at index m - kLow.
    const Eigen::VectorXd peaks = model.Model() * p;
    // The fixed seed gives every run the same noise, so that timings compare like with like.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 0.03);
    // Integer division gives 4, the index of the sample that falls on the first whole mass: sample
    // 0 is at 0.6, sample 4 at 1.0 and sample 9 at 1.5.
    const int c = (kPerAmu - 1) / 2;
    samples.assign((kHigh - kLow + 1) * kPerAmu, 0.f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double mass = kLow + (static_cast<double>(i) - c) / kPerAmu;
      const long nearest = std::lround(mass);
      // The last sample, 999, is at 100.5 and rounds to 101, which has no peak; it keeps the 0
      // from assign.
      if (nearest < kLow || nearest > kHigh) continue;
      const double shape = std::abs(mass - static_cast<double>(nearest)) < 0.3 ? 1.0 : 0.2;
      // The noise scales with the signal, so a mass without a peak stays at exactly zero.
      samples[i] = static_cast<float>(peaks(nearest - kLow) * shape * (1 + noise(rng)));
    }
  }
};

void BM_CompositionFit(benchmark::State& state) {
  const Sweep sweep;
  std::vector<int> masses;
  for (int m = kLow; m <= kHigh; ++m) masses.push_back(m);
  // Built once outside the loop: only finding the peaks and fitting them are timed.
  const analysis::CompositionFitter fitter(sweep.library, masses);
  for (auto _ : state) {
    const analysis::MeasuredPeaks peaks =
        analysis::PeaksFromSweep(sweep.samples.data(), sweep.samples.size(), kLow, kHigh, kPerAmu);
    analysis::CompositionResult r = fitter.Fit(peaks.heights);
    benchmark::DoNotOptimize(r);
  }
  state.counters["gases"] = static_cast<double>(fitter.GasNames().size());
}
BENCHMARK(BM_CompositionFit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const auto reporter = bench::RunBenchmarks(argc, argv);
  // A benchmark filter on the command line can leave this one out; then no headline is printed.
  const auto it = reporter.secondsPerIteration.find("BM_CompositionFit");
  if (it != reporter.secondsPerIteration.end())
    bench::Headline("composition_fit", it->second * 1e6, "us per sweep");
  return 0;
}
