// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main graph's slider positions per graph kind: what a kind starts with when the graph is
// rebuilt for it, what it keeps while its sliders move, and how the entries travel to and from
// a configuration's GraphParametersData. GUI thread (a plain value, no Qt objects).

#include <map>

#include "config/SensorConfiguration.h"
#include "ui/view/graph/GraphMath.h"

namespace ostrimo::ui::graph {

struct SliderPositions {
  int scale = -1;  // -1: the default position
  int zero = -1;
  int zoom = 1;
};

class AxisMemory {
 public:
  GraphKind Current() const { return current_; }

  // The graph is rebuilt for `kind`. Returns true and the positions the sliders must take when
  // the kind changes; `sliders` are the positions they show now. An unknown kind keeps the
  // current graph and returns false, as does the current kind.
  bool Enter(GraphKind kind, const SliderPositions& sliders, SliderPositions& out);
  // The sliders of the current kind moved: remember their positions and values.
  void Store(const SliderPositions& sliders, double fullScale, double zero);

  // Entries for every kind held except calibration, which is not saved.
  void Gather(config::GraphParametersData& out) const;
  // Replaces the entries of the kinds found (a later entry of a kind wins; calibration and
  // unknown kinds are skipped) and forgets the current kind, so the next build restores them.
  void Scatter(const config::GraphParametersData& in);

  const config::GraphParameters* Entry(GraphKind kind) const;

 private:
  std::map<int, config::GraphParameters> entries_;
  GraphKind current_ = GraphKind::None;
};

// A position read from a file or stored as -1, made a valid slider position.
SliderPositions Resolved(const SliderPositions& p);

}  // namespace ostrimo::ui::graph
