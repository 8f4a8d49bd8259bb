// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main graph's zoom: one Y range and one window of points that the Scale, Zero and zoom
// sliders, the scroll bar, the mouse wheel and drags, typed limits and autoscale all change and
// all follow. The sliders move in steps, so a range set by other means is kept exactly and the
// sliders show the nearest positions they have. A plain value; GUI thread.

#include <optional>
#include <vector>

#include "ui/view/graph/GraphMath.h"

namespace ostrimo::ui::graph {

class ZoomModel {
 public:
  // A new graph of `points` points; the window shows them all until a slider or user says else.
  void Reset(int points, bool logarithmic);
  int Points() const { return points_; }
  bool Logarithmic() const { return logarithmic_; }

  // From the sliders.
  void SetFromScaleAndZero(int scalePosition, int zeroPosition);
  void SetFromZoom(int zoomPosition, int first);
  // From the user: typed limits or autoscale. False (and nothing changes) for limits that are not
  // finite, not increasing, or not positive on a logarithmic axis.
  bool SetYLimits(double lower, double upper);
  // A window of points lower .. upper (inclusive, fractional keys allowed, as a wheel or drag
  // leaves them), kept inside the graph. False when upper is not above lower.
  bool SetWindowRange(double lower, double upper);

  YRange Y() const { return y_; }
  int First() const { return first_; }
  int Count() const { return count_; }

  // The slider positions nearest to the current range and window.
  int ScalePosition() const;
  int ZeroPosition() const;
  int ZoomPosition() const;
  // The full scale and zero value the range stands for (the tone follows them).
  double FullScale() const { return y_.upper; }
  double Zero() const;

 private:
  int points_ = 0;
  bool logarithmic_ = false;
  YRange y_{1e-12, 1e-7};
  int first_ = 0;
  int count_ = 0;
};

// The range of the visible values[first .. first + count) with a margin (a twentieth of the span
// each side; on a logarithmic axis in decades, from the positive values only). A flat stretch
// gets a span of its own. nullopt when nothing there has a value.
std::optional<YRange> AutoscaleRange(const std::vector<double>& values, int first, int count,
                                     bool logarithmic);

}  // namespace ostrimo::ui::graph
