// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/ZoomModel.h"

#include <algorithm>
#include <cmath>

namespace ostrimo::ui::graph {

namespace {

// Keeps the visible part of the main graph as a window of points plus a pair of y limits. Either
// can be set from slider positions or directly as a range, and the position getters turn the
// stored state back into slider positions, so sliders can follow a range they did not set.
// Autoscaling stands apart: it only computes limits from the values, widened by this share of
// their span at each end.
constexpr double kMargin = 0.05;

int NearestPosition(const LogScale& s, double value) {
  if (!(value > 0) || !std::isfinite(value)) return 0;
  return s.PositionOf(std::clamp(value, s.min, s.max)).value_or(0);
}

}  // namespace

// Shows all points again but leaves the y limits as they were.
void ZoomModel::Reset(int points, bool logarithmic) {
  points_ = std::max(points, 0);
  logarithmic_ = logarithmic;
  first_ = 0;
  count_ = VisiblePoints(points_, 1, kMainZoomMax);
}

void ZoomModel::SetFromScaleAndZero(int scalePosition, int zeroPosition) {
  y_ = AxisRange(kMainScale.ValueAt(scalePosition), kMainZero.ValueAt(zeroPosition), logarithmic_);
}

void ZoomModel::SetFromZoom(int zoomPosition, int first) {
  count_ = VisiblePoints(points_, zoomPosition, kMainZoomMax);
  // The start is clamped against the new count, so the count has to be set first.
  first_ = ClampWindowStart(first, points_, count_);
}

// Refused limits change nothing. A logarithmic axis also needs a lower limit above zero.
bool ZoomModel::SetYLimits(double lower, double upper) {
  if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower < upper)) return false;
  if (logarithmic_ && !(lower > 0)) return false;
  y_ = {lower, upper};
  return true;
}

bool ZoomModel::SetWindowRange(double lower, double upper) {
  if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower < upper)) return false;
  // Only whole points inside the range count: 2.3 to 7.8 gives 3 to 7, five points. The 1e-9 keeps
  // a point whose edge is off by a rounding error.
  const int first = static_cast<int>(std::ceil(lower - 1e-9));
  const int last = static_cast<int>(std::floor(upper + 1e-9));
  // At least two points stay visible, or as many as there are when the series is shorter.
  count_ = std::clamp(last - first + 1, std::min(points_, 2), std::max(points_, 1));
  first_ = ClampWindowStart(first, points_, count_);
  return true;
}

int ZoomModel::ScalePosition() const {
  return NearestPosition(kMainScale, y_.upper);
}

// Limits of 1e-10 and 1e-6 on a logarithmic axis give 100 x sqrt(1e-4) = 1; 2 and 4 on a linear
// one give 0.5.
double ZoomModel::Zero() const {
  if (!(y_.upper > 0)) return kMainZero.max;
  // The inverse of AxisRange.
  return logarithmic_ ? 100 * std::sqrt(std::max(y_.lower, 0.0) / y_.upper)
                      : 1 - y_.lower / y_.upper;
}

int ZoomModel::ZeroPosition() const {
  return NearestPosition(kMainZero, Zero());
}

int ZoomModel::ZoomPosition() const {
  if (points_ <= 0) return 1;
  // The inverse of VisiblePoints: count = points x (max - position + 1) / max.
  const double p = kMainZoomMax + 1 - static_cast<double>(count_) * kMainZoomMax / points_;
  // All points visible gives exactly 1. A very small count comes out just above the maximum, which
  // the clamp takes back.
  return std::clamp(static_cast<int>(std::lround(p)), 1, kMainZoomMax);
}

std::optional<YRange> AutoscaleRange(const std::vector<double>& values, int first, int count,
                                     bool logarithmic) {
  const int begin = std::max(first, 0);
  const int end = std::min(first + count, static_cast<int>(values.size()));
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (int i = begin; i < end; ++i) {
    double v = values[static_cast<std::size_t>(i)];
    if (!std::isfinite(v)) continue;
    if (logarithmic) {
      if (!(v > 0)) continue;
      // Working in decades makes the margins look equal on the axis: 1e-9 to 1e-5 spans 4 decades
      // and gets 0.2 at each end.
      v = std::log10(v);
    }
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The start values are still crossed when no value was usable.
  if (lo > hi) return std::nullopt;
  double span = hi - lo;
  // Equal values have no span, so one is made up to keep the limits apart: a flat 2 on a linear
  // axis gives 1.9 to 2.1, all zeros -0.05 to 0.05.
  if (span <= 0) span = logarithmic ? 1 : (lo != 0 ? std::fabs(lo) : 1);
  lo -= span * kMargin;
  hi += span * kMargin;
  if (logarithmic) return YRange{std::pow(10.0, lo), std::pow(10.0, hi)};
  return YRange{lo, hi};
}

}  // namespace ostrimo::ui::graph
