// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Nnls.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrimo::analysis {

namespace {

// The normal equations square the condition number: below this reciprocal condition their
// rounding error could reach 1e-10 of the solution, and the columns themselves are solved.
constexpr double kNormalRcond = 1e-6;

// Least squares on the passive columns only; the others stay 0. The small normal equations
// (from the Gram matrix computed once) are solved when they are well conditioned, which is fast;
// otherwise column-pivoting QR on the columns themselves keeps a nearly dependent passive set
// accurate.
Eigen::VectorXd PassiveSolution(const Eigen::MatrixXd& a, const Eigen::VectorXd& b,
                                const Eigen::MatrixXd& gram, const Eigen::VectorXd& atb,
                                const std::vector<bool>& passive) {
  std::vector<Eigen::Index> columns;
  for (Eigen::Index j = 0; j < static_cast<Eigen::Index>(passive.size()); ++j) {
    if (passive[static_cast<std::size_t>(j)]) columns.push_back(j);
  }
  const auto k = static_cast<Eigen::Index>(columns.size());
  Eigen::MatrixXd g(k, k);
  Eigen::VectorXd rhs(k);
  for (Eigen::Index r = 0; r < k; ++r) {
    rhs(r) = atb(columns[static_cast<std::size_t>(r)]);
    for (Eigen::Index c = 0; c < k; ++c)
      g(r, c) = gram(columns[static_cast<std::size_t>(r)], columns[static_cast<std::size_t>(c)]);
  }
  Eigen::VectorXd zp;
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(g);
  if (ldlt.info() == Eigen::Success && ldlt.isPositive() && ldlt.rcond() > kNormalRcond) {
    zp = ldlt.solve(rhs);
  } else {
    Eigen::MatrixXd ap(a.rows(), k);
    for (Eigen::Index c = 0; c < k; ++c) ap.col(c) = a.col(columns[static_cast<std::size_t>(c)]);
    zp = ap.colPivHouseholderQr().solve(b);
  }
  Eigen::VectorXd z = Eigen::VectorXd::Zero(a.cols());
  for (Eigen::Index c = 0; c < k; ++c) z(columns[static_cast<std::size_t>(c)]) = zp(c);
  return z;
}

}  // namespace

NnlsResult SolveNnls(const Eigen::MatrixXd& a, const Eigen::VectorXd& b) {
  const Eigen::Index n = a.cols();
  NnlsResult r;
  r.x = Eigen::VectorXd::Zero(n);
  if (n == 0 || a.rows() == 0) {
    r.residualNorm = b.norm();
    return r;
  }
  std::vector<bool> passive(static_cast<std::size_t>(n), false);
  // Columns whose own solution came out non-positive: skipped until x moves.
  std::vector<bool> rejected(static_cast<std::size_t>(n), false);
  // Gradients below this are rounding noise of A^T (b - A x).
  const double tolerance = 10 * std::numeric_limits<double>::epsilon() *
                           a.cwiseAbs().colwise().sum().maxCoeff() *
                           static_cast<double>(std::max(a.rows(), n));
  const int limit = 3 * static_cast<int>(n);
  const Eigen::MatrixXd gram = a.transpose() * a;
  const Eigen::VectorXd atb = a.transpose() * b;
  Eigen::VectorXd w = atb;
  while (r.iterations < limit) {
    // The most promising column not yet in the passive set.
    Eigen::Index t = -1;
    double best = tolerance;
    for (Eigen::Index j = 0; j < n; ++j) {
      if (!passive[j] && !rejected[j] && w(j) > best) {
        best = w(j);
        t = j;
      }
    }
    if (t < 0) break;
    passive[t] = true;
    while (r.iterations++ < limit) {
      const Eigen::VectorXd z = PassiveSolution(a, b, gram, atb, passive);
      if (passive[t] && z(t) <= 0 && r.x(t) == 0) {
        // Rounding made the new column look useful; it is not.
        passive[t] = false;
        rejected[t] = true;
        break;
      }
      std::fill(rejected.begin(), rejected.end(), false);
      // The step towards z stops where the first passive value reaches 0.
      Eigen::VectorXd ratio = Eigen::VectorXd::Constant(n, std::numeric_limits<double>::infinity());
      for (Eigen::Index j = 0; j < n; ++j) {
        if (passive[j] && z(j) <= 0) ratio(j) = r.x(j) / (r.x(j) - z(j));
      }
      const double alpha = ratio.minCoeff();
      if (!std::isfinite(alpha)) {
        r.x = z;
        break;
      }
      r.x += alpha * (z - r.x);
      // The columns that reached the boundary leave the passive set.
      for (Eigen::Index j = 0; j < n; ++j) {
        if (passive[j] && (ratio(j) <= alpha || r.x(j) <= 0)) passive[j] = false;
        if (!passive[j]) r.x(j) = 0;
      }
    }
    w = a.transpose() * (b - a * r.x);  // from the columns: exact where x fits b closely
  }
  r.converged = r.iterations < limit;
  for (Eigen::Index j = 0; j < n; ++j) {
    if (r.x(j) > 0) r.passive.push_back(static_cast<int>(j));
  }
  r.residualNorm = (a * r.x - b).norm();
  return r;
}

}  // namespace ostrimo::analysis
