// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/AxisMemory.h"

#include <algorithm>

namespace ostrimo::ui::graph {

// Negative scale and zero positions select the defaults and larger ones are cut to the last step;
// zoom has no default marker, so 0 or -1 becomes 1.
SliderPositions Resolved(const SliderPositions& p) {
  SliderPositions r;
  r.scale = p.scale < 0 ? DefaultScalePosition() : std::min(p.scale, kMainScale.steps);
  r.zero = p.zero < 0 ? DefaultZeroPosition() : std::min(p.zero, kMainZero.steps);
  r.zoom = std::clamp(p.zoom, 1, kMainZoomMax);
  return r;
}

// The positions of the kind being left are stored first, because Store files them under current_.
// When the result is false, out is left untouched.
bool AxisMemory::Enter(GraphKind kind, const SliderPositions& sliders, SliderPositions& out) {
  if (kind == GraphKind::None || kind == current_) return false;
  // After Scatter the current kind is None, so the sliders on show do not overwrite the entries
  // just loaded.
  if (current_ != GraphKind::None)
    Store(sliders, kMainScale.ValueAt(Resolved(sliders).scale),
          kMainZero.ValueAt(Resolved(sliders).zero));
  const auto found = entries_.find(static_cast<int>(kind));
  if (found != entries_.end()) {
    const auto& axis = found->second.Axis;
    out = Resolved({axis.ScaleAbsolute, axis.ZeroAbsolute, found->second.HScale});
  } else if (kind == GraphKind::Calibration) {
    out = {CalibrationScalePosition(), CalibrationZeroPosition(), 1};
  } else {
    // A kind without an entry takes over the present scale and zero but starts unzoomed.
    out = Resolved({sliders.scale, sliders.zero, 1});
  }
  current_ = kind;
  auto& entry = entries_[static_cast<int>(kind)];
  entry.Axis.Mode = static_cast<int>(kind);
  return true;
}

void AxisMemory::Store(const SliderPositions& sliders, double fullScale, double zero) {
  if (current_ == GraphKind::None) return;
  auto& entry = entries_[static_cast<int>(current_)];
  entry.Axis.FullScale = fullScale;
  // Span carries the zero value here, not a width.
  entry.Axis.Span = zero;
  // Positions are kept as given, even -1; Enter resolves them when it reads them back.
  entry.Axis.ScaleAbsolute = sliders.scale;
  entry.Axis.ZeroAbsolute = sliders.zero;
  entry.Axis.Mode = static_cast<int>(current_);
  entry.HScale = sliders.zoom;
}

void AxisMemory::Gather(config::GraphParametersData& out) const {
  out.Entries.clear();
  for (const auto& [kind, entry] : entries_)
    if (kind != static_cast<int>(GraphKind::Calibration)) out.Entries.push_back(entry);
  out.Present = 1;
}

// Kinds that the configuration does not mention keep the entries they had.
void AxisMemory::Scatter(const config::GraphParametersData& in) {
  for (const auto& entry : in.Entries) {
    const int mode = entry.Axis.Mode;
    if (mode != static_cast<int>(GraphKind::Spectrum) &&
        mode != static_cast<int>(GraphKind::MassTable))
      continue;
    entries_[mode] = entry;
  }
  current_ = GraphKind::None;
}

const config::GraphParameters* AxisMemory::Entry(GraphKind kind) const {
  const auto found = entries_.find(static_cast<int>(kind));
  // Adding other kinds leaves this pointer valid, since a std::map does not move its nodes, but
  // Store and Scatter can change what it points to.
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace ostrimo::ui::graph
