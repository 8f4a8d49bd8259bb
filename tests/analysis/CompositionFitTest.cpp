// SPDX-License-Identifier: GPL-3.0-or-later
// The composition fit on synthetic spectra made from the shipped gas library: recovery of the
// mixture, absent gases, the uncertainty's coverage, unexplained peaks, gases the masses cannot
// tell apart, and the peak heights taken from a sweep or a mass table.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "analysis/CompositionFit.h"

namespace ostrimo::analysis {
namespace {

GasLibrary Shipped() {
  GasLibrary library = ReadGasLibraryFile(":/analysis/gases.xml");
  EXPECT_TRUE(library.problems.empty()) << library.problems.front();
  return library;
}

std::vector<int> MassRange(int first, int last) {
  std::vector<int> masses;
  for (int m = first; m <= last; ++m) masses.push_back(m);
  return masses;
}

// The spectrum of pressures p (one per fitted gas) on the fitter's masses.
std::vector<double> Spectrum(const CompositionFitter& fitter, const Eigen::VectorXd& p) {
  const Eigen::VectorXd b = fitter.Model() * p;
  return {b.data(), b.data() + b.size()};
}

FitOptions Only(std::vector<std::string> gases) {
  FitOptions options;
  options.gases = std::move(gases);
  return options;
}

const std::vector<std::string>* GroupOf(const CompositionResult& r, const std::string& name) {
  for (const auto& group : r.indistinguishable) {
    if (group.size() > 1 && std::count(group.begin(), group.end(), name)) return &group;
  }
  return nullptr;
}

TEST(CompositionFit, RecoversNoisyMixturesWithHonestUncertainties) {
  const GasLibrary library = Shipped();
  const CompositionFitter fitter(library, MassRange(1, 100));
  const auto& names = fitter.GasNames();
  ASSERT_GE(names.size(), 25u);
  std::mt19937 rng(20261218);
  std::normal_distribution<double> noise(0, 0.03);
  std::uniform_real_distribution<double> share(0.05, 1.0);
  int recovered = 0, missed = 0, absentOk = 0, absentBad = 0, covered = 0, judged = 0, warned = 0;
  std::string failures;
  for (int run = 0; run < 200; ++run) {
    Eigen::VectorXd truth = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(names.size()));
    const int count = 2 + static_cast<int>(rng() % 4);
    while ((truth.array() > 0).count() < count) truth(rng() % names.size()) = share(rng);
    truth *= 1e-7 / truth.sum();
    std::vector<double> b = Spectrum(fitter, truth);
    for (double& h : b) h *= 1 + noise(rng);
    const CompositionResult r = fitter.Fit(b);
    ASSERT_TRUE(r.problem.empty()) << r.problem;
    warned += !r.warning.empty();
    for (std::size_t j = 0; j < names.size(); ++j) {
      const double fitted = r.gases[j].pressure, present = truth(static_cast<Eigen::Index>(j));
      ASSERT_GE(fitted, 0.0);
      const auto* group = GroupOf(r, names[j]);
      if (present == 0) {
        const bool ok = fitted < 0.01 * 1e-7 || group;
        (ok ? absentOk : absentBad)++;
        if (!ok) {
          failures += "run " + std::to_string(run) + ": absent " + names[j] + " " +
                      std::to_string(fitted / 1e-7) + " warning: " + r.warning + " truth:";
          for (std::size_t k = 0; k < names.size(); ++k)
            if (truth(k) > 0) failures += " " + names[k] + "=" + std::to_string(truth(k) / 1e-7);
          failures += "\n";
        }
        continue;
      }
      // Gases the warning names together are judged by their sum.
      double fittedSum = fitted, presentSum = present;
      if (group) {
        fittedSum = presentSum = 0;
        for (const auto& member : *group) {
          const auto k = static_cast<std::size_t>(std::find(names.begin(), names.end(), member) -
                                                  names.begin());
          fittedSum += r.gases[k].pressure;
          presentSum += truth(static_cast<Eigen::Index>(k));
        }
      } else {
        ++judged;
        if (std::abs(fitted - present) <= 2 * r.gases[j].uncertainty) ++covered;
      }
      if (present < 0.1 * 1e-7) continue;
      const bool ok = std::abs(fittedSum - presentSum) <= 0.1 * presentSum;
      (ok ? recovered : missed)++;
      if (!ok) {
        failures += "run " + std::to_string(run) + ": " + names[j] + " " +
                    std::to_string(fittedSum / presentSum) + "\n";
      }
    }
  }
  EXPECT_EQ(missed, 0) << failures;
  EXPECT_EQ(absentBad, 0) << failures;
  // Expanded uncertainty (coverage factor 2) around each fitted pressure.
  ASSERT_GT(judged, 300);
  EXPECT_GE(covered, 0.9 * judged) << covered << " of " << judged;
  std::printf("recovered %d, absent below 1 %%: %d, covered %d of %d, warned in %d runs\n",
              recovered, absentOk, covered, judged, warned);
}

TEST(CompositionFit, NamesPeaksNoGasExplains) {
  const GasLibrary library = Shipped();
  const CompositionFitter fitter(library, MassRange(1, 100), Only({"N2", "O2", "Ar", "H2O"}));
  Eigen::VectorXd p(4);
  p << 8e-8, 2e-8, 1e-9, 3e-8;
  std::vector<double> b = Spectrum(fitter, p);
  EXPECT_TRUE(fitter.Fit(b).unexplained.empty());
  b[49] += 0.05 * *std::max_element(b.begin(), b.end());  // mass 50
  const CompositionResult r = fitter.Fit(b);
  EXPECT_EQ(r.unexplained, std::vector<int>{50});
  EXPECT_NEAR(r.gases[0].pressure, 8e-8, 1e-10);
}

TEST(CompositionFit, WarnsOfGasesTheMassesCannotTellApart) {
  const GasLibrary library = Shipped();
  const FitOptions options = Only({"N2", "CO", "H2O", "O2", "CO2"});
  Eigen::VectorXd p(5);
  p << 5e-8, 1e-8, 3e-8, 1e-8, 5e-9;
  // A mass table without 12 and 14: nitrogen and carbon monoxide both show only at 28 (29).
  const CompositionFitter table(library, {2, 18, 28, 32, 40, 44}, options);
  const CompositionResult r = table.Fit(Spectrum(table, p));
  ASSERT_NE(GroupOf(r, "N2"), nullptr);
  EXPECT_EQ(*GroupOf(r, "N2"), (std::vector<std::string>{"N2", "CO"}));
  EXPECT_NE(r.warning.find("N2 and CO"), std::string::npos) << r.warning;
  // The full sweep shows 12, 14 and 16: no warning, and the split is right.
  const CompositionFitter sweep(library, MassRange(1, 100), options);
  const CompositionResult full = sweep.Fit(Spectrum(sweep, p));
  EXPECT_TRUE(full.warning.empty()) << full.warning;
  EXPECT_NEAR(full.gases[1].pressure, 1e-8, 1e-12);
}

TEST(CompositionFit, NeverNegativeAndSaysWhyItCannotFit) {
  const GasLibrary library = Shipped();
  const CompositionFitter fitter(library, MassRange(1, 50));
  std::vector<double> b(50, 0.0);
  EXPECT_FALSE(fitter.Fit(b).problem.empty());
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 1e-11);
  for (double& h : b) h = noise(rng);  // noise only, half of it below zero
  b[27] = 1e-8;
  const CompositionResult r = fitter.Fit(b);
  for (const GasAmount& g : r.gases) EXPECT_GE(g.pressure, 0.0) << g.name;
  EXPECT_FALSE(fitter.Fit({1.0, 2.0}).problem.empty());  // not one height per mass
  EXPECT_FALSE(
      CompositionFitter(library, MassRange(1, 50), Only({"Unobtainium"})).Problems().empty());
}

TEST(CompositionFit, TransmissionScalesTheHeavyMasses) {
  const GasLibrary library = Shipped();
  auto transmission = [](int mass) { return std::sqrt(28.0 / mass); };
  FitOptions corrected = Only({"N2", "Kr"});
  corrected.transmission = transmission;
  const CompositionFitter detector(library, MassRange(1, 100), corrected);
  Eigen::VectorXd p(2);
  p << 1e-8, 1e-8;
  const std::vector<double> b = Spectrum(detector, p);
  EXPECT_NEAR(detector.Fit(b).gases[1].pressure, 1e-8, 1e-12);
  const CompositionFitter flat(library, MassRange(1, 100), Only({"N2", "Kr"}));
  EXPECT_LT(flat.Fit(b).gases[1].pressure, 0.7e-8);
}

TEST(CompositionFit, PeakHeightsFromASweepAndAMassTable) {
  // 1 to 5 amu at 10 samples per amu: point i lies at 1 + (i - 4) / 10.
  std::vector<float> sweep(50, 0.f);
  sweep[14] = 3;   // mass 2.0
  sweep[18] = 5;   // mass 2.4: still mass 2
  sweep[19] = 11;  // mass 2.5: half-way, on the flanks of both
  sweep[20] = 7;   // mass 2.6: mass 3
  sweep[48] = 9;   // mass 5.4
  sweep[49] = 13;  // mass 5.5: beyond the sweep's last mass
  const MeasuredPeaks peaks = PeaksFromSweep(sweep.data(), sweep.size(), 1, 5, 10);
  EXPECT_EQ(peaks.masses, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(peaks.heights, (std::vector<double>{0, 5, 7, 0, 9}));
  // Three rows, three passes: the last pass counts.
  const std::vector<float> table = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const MeasuredPeaks rows = PeaksFromMassTable(table.data(), table.size(), {28, 18, 44});
  EXPECT_EQ(rows.masses, (std::vector<int>{28, 18, 44}));
  EXPECT_EQ(rows.heights, (std::vector<double>{7, 8, 9}));
}

}  // namespace
}  // namespace ostrimo::analysis
