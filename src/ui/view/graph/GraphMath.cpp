// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/GraphMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/ConfigStrings.h"
#include "platform/Format.h"

namespace ostrimo::ui::graph {

namespace {

// Does the graphs' arithmetic without keeping any state. Step gives the decades per slider
// position, which ValueAt and PositionOf share so that they undo each other up to rounding.
// VisiblePoints sizes the zoom window, while LastWindowStart and ClampWindowStart place it.
// Deinterleave and ToSeries prepare the data, both through SeriesValue, so values without a
// reading become NaN in either.
double Step(const LogScale& s) {
  return (std::log10(s.max) - std::log10(s.min)) / s.steps;
}

double Nan() {
  return std::numeric_limits<double>::quiet_NaN();
}

// The exact comparison works because 99999 is a whole number that a float holds exactly.
double SeriesValue(float v) {
  return v == kNoValue ? Nan() : static_cast<double>(v);
}

}  // namespace

double LogScale::ValueAt(int position) const {
  // On kMainScale, 16 decades over 1000 steps make 0.016 decade each, so position 500 gives 1e-4.
  return std::pow(10.0, std::log10(min) + position * Step(*this));
}

std::optional<int> LogScale::PositionOf(double value) const {
  // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
  if (!(value >= min && value <= max)) return std::nullopt;
  return static_cast<int>(std::lround((std::log10(value) - std::log10(min)) / Step(*this)));
}

int DefaultScalePosition() {
  return static_cast<int>(kMainScale.steps * 0.2);
}
int DefaultZeroPosition() {
  return static_cast<int>(kMainZero.steps * 0.68);
}
int CalibrationScalePosition() {
  return static_cast<int>(std::lround(kMainScale.steps * 0.838));
}
int CalibrationZeroPosition() {
  return static_cast<int>(kMainZero.steps * 0.67);
}

YRange AxisRange(double fullScale, double zero, bool logarithmic) {
  if (logarithmic) {
    // Full scale 1e-6 and zero 1 give a ratio of 0.01 and a lower end of 1e-10, four decades down.
    // On a linear axis zero 1 puts the lower end at 0.
    const double ratio = zero * 0.01;
    return {fullScale * ratio * ratio, fullScale};
  }
  return {fullScale * (1.0 - zero), fullScale};
}

int VisiblePoints(int points, int position, int maxPosition) {
  if (points <= 0) return 0;
  position = std::clamp(position, 1, maxPosition);
  // Widened to long long so the product cannot overflow an int. 400 points at position 51 of 100
  // show 400 x 50 / 100 = 200.
  const long long shown =
      static_cast<long long>(points) * (maxPosition - position + 1) / maxPosition;
  return static_cast<int>(std::max<long long>(shown, std::min(points, 2)));
}

int LastWindowStart(int points, int visible) {
  return std::max(0, points - visible);
}

int ClampWindowStart(int first, int points, int visible) {
  return std::clamp(first, 0, LastWindowStart(points, visible));
}

std::string YLabelText(double value, double floor) {
  if (value == 0 || std::fabs(value) < floor || !std::isfinite(value)) return "0";
  const std::string text = platform::Format("%.2e", value);
  const auto e = text.find('e');
  if (e == std::string::npos || e + 2 >= text.size()) return text;
  std::string mantissa = text.substr(0, e);
  const char sign = text[e + 1];
  std::string digits = text.substr(e + 2);
  // "07" becomes "7". For "00" nothing but zeros is found, and the limit of size - 1 keeps one of
  // them.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return (value < 0 ? "" : " ") + mantissa + "e" + sign + digits;
}

GraphKind GraphKindOf(int modeTextId) {
  switch (modeTextId) {
    case config::kIdModeMassSweep:
    case config::kIdModeMassSweepBar:
    case config::kIdModeDegas:
    case config::kIdModeLeakDetect:
      return GraphKind::Spectrum;
    case config::kIdModeMassTable:
    case config::kIdModeTrend:
      return GraphKind::MassTable;
    case config::kIdModeCalibration:
      return GraphKind::Calibration;
    default:
      return GraphKind::None;
  }
}

void Deinterleave(const float* values, std::size_t count, int subsets,
                  std::vector<std::vector<double>>& out) {
  if (subsets <= 0) {
    out.clear();
    return;
  }
  const std::size_t rows = static_cast<std::size_t>(subsets);
  // Rounds up so that a partly received pass gets a point: 7 values in 3 subsets make 3 points,
  // and the last two subsets end in NaN.
  const std::size_t points = (count + rows - 1) / rows;
  out.resize(rows);
  for (auto& series : out) series.assign(points, Nan());
  std::size_t row = 0;
  std::size_t point = 0;
  for (std::size_t j = 0; j < count; ++j) {
    out[row][point] = SeriesValue(values[j]);
    if (++row == rows) {
      row = 0;
      ++point;
    }
  }
}

void ToSeries(const float* values, std::size_t count, std::vector<double>& out) {
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = SeriesValue(values[i]);
}

}  // namespace ostrimo::ui::graph
