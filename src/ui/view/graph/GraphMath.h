// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic behind the graphs' sliders, axes and labels: log sliders, Y ranges from the
// Scale and Zero values, the visible window of a zoomed graph, the custom Y-axis labels and the
// graph kind of a scan mode. Pure functions and values; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrimo::ui::graph {

// A slider whose integer positions 0 .. steps are spread evenly over the decades of min .. max.
struct LogScale {
  double min;
  double max;
  int steps;

  double ValueAt(int position) const;
  // The nearest position of a value inside min .. max; nullopt outside (the slider stays put).
  std::optional<int> PositionOf(double value) const;
};

inline constexpr LogScale kMainScale{1e-12, 10000, 1000};
inline constexpr LogScale kMainZero{0.01, 10, 200};
inline constexpr LogScale kPressureScale{1e-6, 1e6, 1000};
inline constexpr LogScale kPressureZero{0.0001, 10, 200};

// Plain zoom sliders: the position runs from 1 (everything shown) to the maximum.
inline constexpr int kMainZoomMax = 100;
inline constexpr int kPressureZoomMax = 1000;

// Default slider positions: where a kind without stored positions starts.
int DefaultScalePosition();      // 0.2 of the Scale range
int DefaultZeroPosition();       // 0.68 of the Zero range, truncated
int CalibrationScalePosition();  // 0.838 of the Scale range, rounded
int CalibrationZeroPosition();   // 0.67 of the Zero range, truncated

struct YRange {
  double lower;
  double upper;
};

// The Y axis for full scale f and zero value z: on a log axis the lower end lies (z / 100)^2
// below f, on a linear axis it is f x (1 - z).
YRange AxisRange(double fullScale, double zero, bool logarithmic);

// Points shown at a zoom position (1 .. maxPosition): points x (maxPosition - position + 1) /
// maxPosition, but never fewer than two (or all of them when there are fewer), so a short sweep
// never shows an empty window.
int VisiblePoints(int points, int position, int maxPosition);
// The first point of a window of `visible` points that ends at the last of `points` points.
int LastWindowStart(int points, int visible);
// A first visible point kept inside 0 .. points - visible.
int ClampWindowStart(int first, int points, int visible);

// The text of a Y-axis label: "0" for zero and for magnitudes below `floor`; otherwise the
// value with two decimals and a signed exponent without leading zeros, preceded by a blank
// when it is not negative (" 2.50e+12", "-4.50e-7").
std::string YLabelText(double value, double floor);
// The floors below which labels read "0": a billionth of the main graph's full scale, and
// 1e-16 of the pressure graph's.
inline double MainLabelFloor(double fullScale) {
  return fullScale * 1e-9;
}
inline double PressureLabelFloor(double fullScale) {
  return fullScale * 1e-16;
}

// The graph kinds of the main view; each keeps its own slider positions.
enum class GraphKind : int { None = -1, Spectrum = 0, MassTable = 1, Calibration = 2 };
GraphKind GraphKindOf(int modeTextId);

// Splits interleaved mass-table passes: element j belongs to subset j mod subsets at point
// j / subsets. No-value elements (99999) become NaN so the graph leaves a gap. out is resized
// to subsets vectors of ceil(count / subsets) points (missing tail points are NaN).
void Deinterleave(const float* values, std::size_t count, int subsets,
                  std::vector<std::vector<double>>& out);
// One series: values as doubles, no-value elements as NaN.
void ToSeries(const float* values, std::size_t count, std::vector<double>& out);

// 99999 marks an element without a value.
inline constexpr float kNoValue = 99999.0f;

}  // namespace ostrimo::ui::graph
