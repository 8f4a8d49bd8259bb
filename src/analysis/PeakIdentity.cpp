// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/PeakIdentity.h"

#include <algorithm>

namespace ostrimo::analysis {

namespace {

constexpr double kVisible = 1e-3;  // of the largest peak: smaller ones are not named

// The gas's name, or its group's names joined by "/" when the fit could not tell them apart.
std::string NameOf(const CompositionResult& result, const std::string& gas) {
  // A group counts only when it has at least two members and contains the gas; the first such
  // group decides the name.
  for (const auto& group : result.indistinguishable) {
    if (group.size() < 2 || std::find(group.begin(), group.end(), gas) == group.end()) continue;
    std::string joined;
    for (const std::string& member : group) joined += (joined.empty() ? "" : "/") + member;
    return joined;
  }
  return gas;
}

}  // namespace

std::map<int, std::string> IdentifiedPeaks(const CompositionFitter& fitter,
                                           const CompositionResult& result,
                                           const std::vector<double>& heights, double share) {
  std::map<int, std::string> names;
  const Eigen::MatrixXd& model = fitter.Model();
  const std::vector<int>& masses = fitter.Masses();
  // Row i of the model belongs to masses[i] and heights[i], column j to result.gases[j]. Sizes
  // that disagree would index past an end, so nothing is named then, nor after a failed fit.
  if (!result.problem.empty() || heights.size() != masses.size() ||
      result.gases.size() != static_cast<std::size_t>(model.cols()))
    return names;
  const double tallest = heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
  for (std::size_t i = 0; i < masses.size(); ++i) {
    // Written as a negated >= so that a height that is not a number is skipped too.
    if (!(heights[i] >= kVisible * tallest) || tallest <= 0) continue;
    double fitted = 0, largest = 0;
    std::size_t best = 0;
    for (std::size_t j = 0; j < result.gases.size(); ++j) {
      const double part = model(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) *
                          result.gases[j].pressure;
      fitted += part;
      if (part > largest) {
        largest = part;
        best = j;
      }
    }
    // With a height of 10, a fitted sum of 8 and a share of 0.6, the largest part must reach 4.8;
    // a fitted sum of 4 fails already, being under half of 10.
    if (fitted <= 0 || fitted < 0.5 * heights[i] || largest < share * fitted) continue;
    // One name per gas, at its strongest fragment.
    Eigen::Index strongest = 0;
    model.col(static_cast<Eigen::Index>(best)).maxCoeff(&strongest);
    // There is no second choice: a gas whose strongest peak failed a test above stays unnamed.
    if (static_cast<std::size_t>(strongest) != i) continue;
    names[masses[i]] = NameOf(result, result.gases[best].name);
  }
  return names;
}

}  // namespace ostrimo::analysis
