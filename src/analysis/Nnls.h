// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Non-negative least squares: minimise |A x - b| subject to x >= 0, by the active-set method of
// Lawson and Hanson (Solving Least Squares Problems, 1974, ch. 23). Plain function, any thread.

#include <Eigen/Dense>
#include <vector>

namespace ostrimo::analysis {

struct NnlsResult {
  Eigen::VectorXd x;
  double residualNorm = 0;   // |A x - b|
  std::vector<int> passive;  // the columns with x > 0, ascending
  int iterations = 0;
  bool converged = true;  // false when the iteration limit (3 n) was reached
};

NnlsResult SolveNnls(const Eigen::MatrixXd& a, const Eigen::VectorXd& b);

}  // namespace ostrimo::analysis
