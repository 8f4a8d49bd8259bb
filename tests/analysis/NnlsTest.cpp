// SPDX-License-Identifier: GPL-3.0-or-later
// The non-negative least-squares solver against scipy.optimize.nnls on a table of random,
// pattern-like, ill-conditioned and rank-deficient cases (tests/analysis/nnls_cases.py).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/Nnls.h"

namespace ostrimo::analysis {
namespace {

// One least-squares problem with its reference answer: `a` is m by n, `b` has m values, and `x`
// and `residual` are scipy's solution and residual norm.
struct Case {
  std::string name;
  bool fullRank = false;
  Eigen::MatrixXd a;
  Eigen::VectorXd b, x;
  double residual = 0;
};

Eigen::VectorXd ReadVector(std::istream& in, Eigen::Index n) {
  Eigen::VectorXd v(n);
  for (Eigen::Index i = 0; i < n; ++i) in >> v(i);
  return v;
}

// Reads until the file ends or a word other than "case" turns up. A file that cannot be opened
// gives an empty list, which the test's minimum count catches.
std::vector<Case> ReadCases() {
  std::ifstream in(OSTRIMO_NNLS_CASES);
  std::vector<Case> cases;
  std::string word;
  while (in >> word && word == "case") {
    Case c;
    Eigen::Index m = 0, n = 0;
    int full = 0;
    in >> c.name >> m >> n >> full;
    c.fullRank = full != 0;
    c.a.resize(m, n);
    // The file lists the matrix row by row, whereas Eigen stores it by columns, so it is filled
    // one row at a time.
    for (Eigen::Index i = 0; i < m; ++i) c.a.row(i) = ReadVector(in, n).transpose();
    c.b = ReadVector(in, m);
    c.x = ReadVector(in, n);
    in >> c.residual;
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(Nnls, AgreesWithScipyOnEveryCase) {
  const std::vector<Case> cases = ReadCases();
  ASSERT_GE(cases.size(), 25u) << "cannot read " << OSTRIMO_NNLS_CASES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NnlsResult r = SolveNnls(c.a, c.b);
    EXPECT_TRUE(r.converged);
    EXPECT_GE(r.x.minCoeff(), 0.0);
    // Makes the tolerances relative to the size of `b`; the floor keeps them above zero when `b`
    // is all zeros.
    const double scale = std::max(c.b.norm(), 1e-300);
    // The residual and the fitted vector are unique even where x is not.
    EXPECT_LE(std::abs(r.residualNorm - c.residual), 1e-9 * scale);
    EXPECT_LE((c.a * r.x - c.a * c.x).norm(), 1e-9 * scale);
    // With dependent columns, different x give the same fit, so x itself is compared only at full
    // rank.
    if (c.fullRank) {
      EXPECT_LE((r.x - c.x).norm(), 1e-9 * std::max(c.x.norm(), 1e-300))
          << "ours " << r.x.transpose() << "\nscipy " << c.x.transpose();
    }
  }
}

TEST(Nnls, PassiveSetIsThePositiveSolution) {
  Eigen::MatrixXd a(3, 2);
  a << 1, 0, 0, 1, 1, 1;
  Eigen::VectorXd b(3);
  // Unconstrained, the solution is (2, -1). Holding x1 at 0 leaves x0 = (2 + 1) / 2 = 1.5, so only
  // column 0 stays in the passive set, and x1 must be exactly zero.
  b << 2, -1, 1;  // the unconstrained solution has x1 < 0
  const NnlsResult r = SolveNnls(a, b);
  EXPECT_EQ(r.passive, std::vector<int>{0});
  EXPECT_NEAR(r.x(0), 1.5, 1e-12);
  EXPECT_EQ(r.x(1), 0.0);
}

}  // namespace
}  // namespace ostrimo::analysis
