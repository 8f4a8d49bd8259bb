// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main graph and the pressure graph are built from, worked out from a configuration:
// the graph kind, titles, subsets with labels and colours, point counts, the visible window, the
// labelled points of the X axis and the plot colours. Pure values; safe on any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/view/graph/GraphMath.h"

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::ui::graph {

// Colours as 0x00BBGGRR values, with the plot page's defaults where a name is empty.
struct PlotColours {
  std::uint32_t background = 0x000000;
  std::uint32_t line = 0xFFFFFF;
  std::uint32_t scan = 0xC00000;
  std::uint32_t pirani = 0x0000FF;
  std::uint32_t total = 0xFF0000;

  static PlotColours From(const config::SensorConfiguration& configuration);
};

struct PointLabel {
  int point;
  std::string text;
};

struct MainGraphLayout {
  struct Subset {
    std::string label;
    std::uint32_t colour = 0;
  };

  GraphKind kind = GraphKind::None;
  int modeTextId = 0;
  std::string title;
  std::string xTitle;
  std::string yTitle;
  bool logarithmic = false;
  bool bars = false;               // the mass sweep bar mode draws each point as an impulse
  bool interleaved = false;        // mass table data: one value per enabled row per pass
  int rows = 0;                    // enabled mass table rows
  int points = 0;                  // per subset
  int visible = 0;                 // points shown at the lowest zoom
  std::vector<Subset> subsets;     // at least one
  std::vector<PointLabel> labels;  // the X-axis labels that are not blank
  int samplesPerAmu = 1;
  int lowMass = 0;  // the mass of a sweep's first labelled point
  // The X value of point p, origin + p * step, and its name (for data export).
  std::string keyName = "Point";
  double keyOrigin = 0;
  double keyStep = 1;

  static MainGraphLayout From(const config::SensorConfiguration& configuration);
};

// Y-axis titles by pressure unit.
std::string YTitleOf(const config::SensorConfiguration& configuration);

// Points per amu and the labels of a mass sweep from lowMass to highMass: the mass number stands
// at every point p where (samplesPerAmu / 2 + 1 + p) is a multiple of samplesPerAmu.
std::vector<PointLabel> MassLabels(int lowMass, int highMass, int samplesPerAmu);

}  // namespace ostrimo::ui::graph
