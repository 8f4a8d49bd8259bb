// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/CompositionFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/Nnls.h"
#include "config/SensorConfiguration.h"
#include "data/ScanMode.h"

namespace ostrimo::analysis {

namespace {

// The floor of the weights, relative to the largest peak: a peak is never trusted more than
// one a hundredth of the largest. Tabulated patterns are good to a few percent of their base
// peak at best, so a minor fragment a pattern predicts must not outweigh the major peaks.
constexpr double kRelativeFloor = 1e-2;
// Estimates less correlated than this are told apart by the data.
constexpr double kMinimumCorrelation = 0.2;
// A gas with less of the total pressure than this is not worth a warning.
constexpr double kNegligibleShare = 0.005;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// The height below which a peak is noise: a thousandth of the largest peak, or the typical
// size of the heights when most masses show only noise.
double NoiseFloor(const Eigen::VectorXd& b) {
  std::vector<double> sizes(static_cast<std::size_t>(b.size()));
  for (Eigen::Index i = 0; i < b.size(); ++i) sizes[static_cast<std::size_t>(i)] = std::abs(b(i));
  return std::max(kRelativeFloor * b.maxCoeff(), 3 * Median(std::move(sizes)));
}

}  // namespace

double N2BasePeakFraction(const GasLibrary& library) {
  const GasEntry* n2 = library.Find("N2");
  if (!n2 || n2->IntensitySum() <= 0 || n2->IntensityAt(28) <= 0) return 1;
  return n2->IntensityAt(28) / n2->IntensitySum();
}

double ModelValue(const GasEntry& gas, int mass, double transmission, double n2BasePeakFraction) {
  const double sum = gas.IntensitySum();
  if (sum <= 0) return 0;
  return gas.sensitivity * transmission * (gas.IntensityAt(mass) / sum) / n2BasePeakFraction;
}

MeasuredPeaks PeaksFromSweep(const float* samples, std::size_t count, int lowMass, int highMass,
                             int samplesPerAmu) {
  MeasuredPeaks peaks;
  if (samplesPerAmu < 1 || highMass < lowMass) return peaks;
  const int c = (samplesPerAmu - 1) / 2;
  for (int mass = std::max(lowMass, 1); mass <= highMass; ++mass) {
    // Points within half an amu: |lowMass + (i - c) / s - mass| < 0.5. A point half-way
    // between two masses belongs to neither: it lies on both peaks' flanks.
    const long centre = static_cast<long>(mass - lowMass) * samplesPerAmu + c;
    const long reach = (samplesPerAmu - 1) / 2;  // the largest i - centre with |i - centre| < s / 2
    const long first = std::max(0L, centre - reach);
    const long last = std::min(static_cast<long>(count) - 1, centre + reach);
    if (first > last) continue;
    double top = -HUGE_VAL;
    for (long i = first; i <= last; ++i) {
      const double v = samples[i];
      if (std::isfinite(v)) top = std::max(top, v);
    }
    if (!std::isfinite(top)) continue;
    peaks.masses.push_back(mass);
    peaks.heights.push_back(top);
  }
  return peaks;
}

MeasuredPeaks PeaksFromMassTable(const float* samples, std::size_t count,
                                 const std::vector<int>& enabledMasses) {
  MeasuredPeaks peaks;
  const std::size_t rows = enabledMasses.size();
  if (rows == 0 || count < rows) return peaks;
  const std::size_t lastPass = count / rows - 1;
  // One value per mass: a mass entered in two rows keeps its first row's value.
  for (std::size_t r = 0; r < rows; ++r) {
    const int mass = enabledMasses[r];
    const double v = samples[lastPass * rows + r];
    if (mass < 1 || !std::isfinite(v) ||
        std::find(peaks.masses.begin(), peaks.masses.end(), mass) != peaks.masses.end())
      continue;
    peaks.masses.push_back(mass);
    peaks.heights.push_back(v);
  }
  return peaks;
}

MeasuredPeaks PeaksFromConfiguration(const config::SensorConfiguration& c, const float* samples,
                                     std::size_t count) {
  const int mode = c.operatingParameters.Selections.ModeCode;
  if (mode == data::kModeCalibration) return {};
  if (data::IsMassTableMode(mode)) {
    std::vector<int> masses;
    for (const config::MassTableRow& row : c.massTableParameters.Rows) {
      if (row.Enabled) masses.push_back(row.Mass);
    }
    return PeaksFromMassTable(samples, count, masses);
  }
  const auto& scan = c.scanParameters;
  const int perAmu = mode == data::kModeMassSweepBar ? 8 : std::max(scan.SamplesPerAMU, 1);
  return PeaksFromSweep(samples, count, scan.LowMass, scan.HighMass, perAmu);
}

CompositionFitter::CompositionFitter(const GasLibrary& library, std::vector<int> masses,
                                     FitOptions options)
    : masses_(std::move(masses)), options_(std::move(options)) {
  std::vector<const GasEntry*> chosen;
  if (options_.gases.empty()) {
    for (const GasEntry& g : library.gases) {
      if (g.enabled) chosen.push_back(&g);
    }
  } else {
    for (const std::string& name : options_.gases) {
      const GasEntry* g = library.Find(name);
      if (g) {
        chosen.push_back(g);
      } else {
        problems_.push_back("the gas library has no gas \"" + name + "\"");
      }
    }
  }
  const double n2 = N2BasePeakFraction(library);
  model_.resize(static_cast<Eigen::Index>(masses_.size()),
                static_cast<Eigen::Index>(chosen.size()));
  for (std::size_t j = 0; j < chosen.size(); ++j) {
    names_.push_back(chosen[j]->name);
    for (std::size_t i = 0; i < masses_.size(); ++i) {
      const double t = options_.transmission ? options_.transmission(masses_[i]) : 1.0;
      model_(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
          ModelValue(*chosen[j], masses_[i], t, n2);
    }
  }
}

CompositionResult CompositionFitter::Fit(const std::vector<double>& heights) const {
  CompositionResult r;
  for (const std::string& name : names_) r.gases.push_back({name, 0, 0});
  const Eigen::Index m = model_.rows(), n = model_.cols();
  if (static_cast<Eigen::Index>(heights.size()) != m || m == 0) {
    r.problem = "the spectrum has no peaks at the fitted masses";
    return r;
  }
  if (n == 0) {
    r.problem = "no gases to fit";
    return r;
  }
  const Eigen::VectorXd b = Eigen::Map<const Eigen::VectorXd>(heights.data(), m);
  if (!b.allFinite() || b.maxCoeff() <= 0) {
    r.problem = "the spectrum has no peak above zero";
    r.residual = b.allFinite() ? b.norm() : 0;
    return r;
  }
  // Each peak counts by its relative error: weights 1 / max(height, noise floor).
  const double floor = NoiseFloor(b);
  const Eigen::VectorXd w = b.cwiseMax(floor).cwiseInverse();
  const Eigen::MatrixXd aw = w.asDiagonal() * model_;
  const NnlsResult nnls = SolveNnls(aw, w.cwiseProduct(b));
  const Eigen::VectorXd fitted = model_ * nnls.x;
  const Eigen::VectorXd residual = b - fitted;
  r.residual = residual.norm();

  // The residual variance of a unit-weight peak, over the masses with a signal.
  const auto signal = static_cast<Eigen::Index>((b.array() > floor).count());
  const auto active = static_cast<Eigen::Index>(nnls.passive.size());
  const double dof = static_cast<double>(std::max<Eigen::Index>(signal - active, 1));
  const double variance = w.cwiseProduct(residual).squaredNorm() / dof;

  // Active gases: the inverse normal matrix restricted to the active set; the others: their
  // own column's standard error (how large an amount would have to be to show).
  Eigen::MatrixXd ap(m, active);
  for (Eigen::Index k = 0; k < active; ++k)
    ap.col(k) = aw.col(nnls.passive[static_cast<std::size_t>(k)]);
  const Eigen::MatrixXd normal = ap.transpose() * ap;
  const Eigen::MatrixXd inverse =
      active > 0 ? Eigen::MatrixXd(normal.completeOrthogonalDecomposition().pseudoInverse())
                 : Eigen::MatrixXd();
  for (Eigen::Index j = 0; j < n; ++j) {
    r.gases[static_cast<std::size_t>(j)].pressure = std::max(nnls.x(j), 0.0);
    const double norm = aw.col(j).norm();
    r.gases[static_cast<std::size_t>(j)].uncertainty =
        norm > 0 ? std::sqrt(variance) / norm : std::numeric_limits<double>::infinity();
  }
  for (Eigen::Index k = 0; k < active; ++k) {
    r.gases[static_cast<std::size_t>(nnls.passive[static_cast<std::size_t>(k)])].uncertainty =
        std::sqrt(variance * std::max(inverse(k, k), 0.0));
  }
  r.unexplained = Unexplained(residual, w, floor);
  Indistinguishable(aw, Confused(nnls.passive, inverse, r), r);
  return r;
}

std::vector<std::pair<int, int>> CompositionFitter::Confused(const std::vector<int>& active,
                                                             const Eigen::MatrixXd& inverse,
                                                             const CompositionResult& r) const {
  // An active gas whose amount is within 3 u of zero could as well be part of the gas its
  // estimate is most correlated with. Amounts too small to matter are not named.
  std::vector<std::pair<int, int>> pairs;
  double total = 0;
  for (const GasAmount& gas : r.gases) total += gas.pressure;
  const auto count = static_cast<Eigen::Index>(active.size());
  for (Eigen::Index k = 0; k < count; ++k) {
    const GasAmount& gas = r.gases[static_cast<std::size_t>(active[static_cast<std::size_t>(k)])];
    if (gas.pressure >= 3 * gas.uncertainty || gas.pressure < kNegligibleShare * total) continue;
    Eigen::Index partner = -1;
    double strongest = kMinimumCorrelation;
    for (Eigen::Index l = 0; l < count; ++l) {
      const double denominator = std::sqrt(inverse(k, k) * inverse(l, l));
      if (l == k || denominator <= 0) continue;
      const double correlation = std::abs(inverse(k, l)) / denominator;
      if (correlation > strongest) {
        strongest = correlation;
        partner = l;
      }
    }
    if (partner >= 0)
      pairs.emplace_back(active[static_cast<std::size_t>(k)],
                         active[static_cast<std::size_t>(partner)]);
  }
  return pairs;
}

std::vector<int> CompositionFitter::Unexplained(const Eigen::VectorXd& residual,
                                                const Eigen::VectorXd& weights,
                                                double floor) const {
  // The typical relative misfit, robust against the unexplained peaks themselves.
  std::vector<double> relative;
  for (Eigen::Index i = 0; i < residual.size(); ++i) {
    if (1 / weights(i) > floor) relative.push_back(std::abs(residual(i) * weights(i)));
  }
  const double spread = 1.4826 * Median(std::move(relative));
  std::vector<int> out;
  for (Eigen::Index i = 0; i < residual.size(); ++i) {
    const double uncertainty = std::max(spread / weights(i), floor);
    if (residual(i) > options_.k * uncertainty) out.push_back(masses_[static_cast<std::size_t>(i)]);
  }
  return out;
}

void CompositionFitter::Indistinguishable(const Eigen::MatrixXd& weighted,
                                          const std::vector<std::pair<int, int>>& confused,
                                          CompositionResult& r) const {
  const Eigen::Index n = weighted.cols();
  std::vector<int> group(static_cast<std::size_t>(n));
  std::iota(group.begin(), group.end(), 0);
  auto root = [&group](int j) {
    while (group[static_cast<std::size_t>(j)] != j) j = group[static_cast<std::size_t>(j)];
    return j;
  };
  const Eigen::VectorXd norms = weighted.colwise().norm();
  std::vector<bool> unseen(static_cast<std::size_t>(n), false);
  for (Eigen::Index i = 0; i < n; ++i) {
    if (norms(i) <= 0) {
      unseen[static_cast<std::size_t>(i)] = true;
      continue;
    }
    for (Eigen::Index j = i + 1; j < n; ++j) {
      // Two gases both fitted as absent were told apart well enough.
      if (norms(j) <= 0 || (r.gases[static_cast<std::size_t>(i)].pressure <= 0 &&
                            r.gases[static_cast<std::size_t>(j)].pressure <= 0))
        continue;
      const double cosine = weighted.col(i).dot(weighted.col(j)) / (norms(i) * norms(j));
      if (cosine > options_.collinearCosine)
        group[static_cast<std::size_t>(root(static_cast<int>(j)))] = root(static_cast<int>(i));
    }
  }
  // Pairs the fit itself could not separate at this noise.
  for (const auto& [i, j] : confused) group[static_cast<std::size_t>(root(j))] = root(i);
  std::string groups, missing;
  for (Eigen::Index i = 0; i < n; ++i) {
    const auto& name = names_[static_cast<std::size_t>(i)];
    if (unseen[static_cast<std::size_t>(i)]) {
      r.indistinguishable.push_back({name});
      missing += (missing.empty() ? "" : ", ") + name;
      continue;
    }
    if (root(static_cast<int>(i)) != i) continue;
    std::vector<std::string> members;
    for (Eigen::Index j = 0; j < n; ++j) {
      if (!unseen[static_cast<std::size_t>(j)] && root(static_cast<int>(j)) == i)
        members.push_back(names_[static_cast<std::size_t>(j)]);
    }
    if (members.size() < 2) continue;
    std::string text;
    for (const auto& member : members) text += (text.empty() ? "" : " and ") + member;
    groups += (groups.empty() ? "" : "; ") + text;
    r.indistinguishable.push_back(std::move(members));
  }
  if (!groups.empty()) r.warning = "the measured masses cannot tell apart " + groups;
  if (!missing.empty()) {
    r.warning += (r.warning.empty() ? "" : "; ") +
                 std::string("no fragment on the measured masses: ") + missing;
  }
}

}  // namespace ostrimo::analysis
