// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/GraphLayout.h"

#include <algorithm>
#include <string_view>

#include "config/ColorList.h"
#include "config/EnumerationTexts.h"
#include "config/SensorConfiguration.h"
#include "data/MassTableMonitor.h"
#include "platform/Format.h"

namespace ostrimo::ui::graph {

namespace {

// Turns a sensor configuration into the plain values a graph is drawn from. MainGraphLayout::From
// sets the mode and kind, reads the colours, lets the builder for that kind fill in the layout,
// and then makes sure there is at least one subset. The builders change only the layout passed to
// them. A colour whose name is empty keeps the default it already had.
void TakeColour(const std::string& name, std::uint32_t& colour) {
  if (!name.empty()) colour = config::ColorValueOf(name);
}

// A label list given as texts joined and ended by tabs; blank entries are left out.
std::vector<PointLabel> SplitLabels(const std::string& joined) {
  // Blank entries add no label but still advance the point, so later labels keep their places:
  // "A", blank, "B" gives labels at points 0 and 2. The closing tab ends the loop and adds no
  // entry.
  std::vector<PointLabel> labels;
  int point = 0;
  std::size_t start = 0;
  while (start < joined.size()) {
    std::size_t end = joined.find('\t', start);
    if (end == std::string::npos) end = joined.size();
    std::string text = joined.substr(start, end - start);
    if (text.find_first_not_of(' ') != std::string::npos) labels.push_back({point, text});
    ++point;
    start = end + 1;
  }
  return labels;
}

void BuildMassTable(const config::SensorConfiguration& c, MainGraphLayout& g) {
  const auto table = data::MassTableGraphLayout::From(c);
  for (const auto& s : table.subsets)
    g.subsets.push_back({s.label, static_cast<std::uint32_t>(s.colour)});
  g.points = std::max(table.pointsPerSubset, 0);
  g.visible = g.points;
  g.labels = SplitLabels(table.pointLabels);
  g.xTitle = table.xAxisTitle;
  g.title = table.mainTitle;
  g.yTitle = YTitleOf(c);
  g.interleaved = true;
  g.rows = static_cast<int>(table.subsets.size());
  g.keyName = "Seconds";
  // keyOrigin stays 0, so point p lies at p times the pass time.
  g.keyStep = table.passTime;
}

void BuildCalibration(MainGraphLayout& g) {
  g.yTitle = "RF Mod Volts";
  g.xTitle = "MSEC";
  g.title = "RF Calibration";
  g.points = 100;
  g.visible = 100;
  // The white is provisional: From() replaces it with the configured line colour.
  g.subsets.push_back({"subset 1", 0xFFFFFF});
}

void BuildSpectrum(const config::SensorConfiguration& c, const PlotColours& colours,
                   MainGraphLayout& g) {
  const auto& scan = c.scanParameters;
  // The bar mode always delivers 8 points per amu, whatever the sweep page says.
  int spa = g.modeTextId == config::kIdModeMassSweepBar ? 8 : std::max(scan.SamplesPerAMU, 1);
  g.samplesPerAmu = spa;
  g.lowMass = scan.LowMass;
  // The mass number's label stands at the point of exactly that mass.
  g.keyName = "Mass";
  g.keyStep = 1.0 / spa;
  // With 8 points per amu and LowMass 1 the origin is 0.625, which puts mass 1 at point 3, where
  // MassLabels sets its first label.
  g.keyOrigin = scan.LowMass - static_cast<double>(spa - 1 - spa / 2) / spa;
  // Masses 1 to 50 at 8 points per amu give span 49, 400 points and 392 visible. A single mass
  // gives span 0, so the window falls back to two points, or one if there is only one. A HighMass
  // below LowMass counts as span 0.
  const int span = std::max(scan.HighMass - scan.LowMass, 0);
  g.points = (span + 1) * spa;
  g.visible = std::max(span * spa, std::min(g.points, 2));
  g.labels = MassLabels(scan.LowMass, scan.HighMass, spa);
  g.subsets.push_back({"subset 1", colours.line});
  g.xTitle = "MASS";
  g.title = "Mass Sweep";
  g.yTitle = YTitleOf(c);
  g.bars = g.modeTextId == config::kIdModeMassSweepBar;
}

}  // namespace

PlotColours PlotColours::From(const config::SensorConfiguration& c) {
  PlotColours colours;
  const auto& p = c.plotParameters;
  TakeColour(p.BkColor, colours.background);
  TakeColour(p.LineColor, colours.line);
  TakeColour(p.ScanColor, colours.scan);
  TakeColour(p.PiraniColor, colours.pirani);
  TakeColour(p.TotalColor, colours.total);
  return colours;
}

// The unit text decides when it is present; the selection id counts only when the text is empty.
// Whatever matches neither Pascal nor ion current gives TORR.
std::string YTitleOf(const config::SensorConfiguration& c) {
  const auto& op = c.operatingParameters;
  std::string_view units = op.PressureUnits;
  if (units == "Pascal" ||
      (units.empty() && op.Selections.PressureUnitsId == config::kIdUnitsPascal))
    return "PASCAL";
  if (units == "Ion current" ||
      (units.empty() && op.Selections.PressureUnitsId == config::kIdUnitsIonCurrent))
    return "CURRENT";
  return "TORR";
}

// Each mass gets one label. At 8 points per amu the test holds for j = 3, 11, 19 and so on; at 1
// it holds for every point.
std::vector<PointLabel> MassLabels(int lowMass, int highMass, int samplesPerAmu) {
  std::vector<PointLabel> labels;
  const int spa = std::max(samplesPerAmu, 1);
  const int points = (std::max(highMass - lowMass, 0) + 1) * spa;
  int mass = lowMass;
  for (int j = 0; j < points; ++j)
    if ((spa / 2 + 1 + j) % spa == 0) labels.push_back({j, platform::Format(" %3i", mass++)});
  return labels;
}

MainGraphLayout MainGraphLayout::From(const config::SensorConfiguration& c) {
  MainGraphLayout g;
  // The mode id has to be set before the builders run, since BuildSpectrum reads it to choose the
  // bar mode.
  g.modeTextId = c.operatingParameters.Selections.ModeTextId;
  g.kind = GraphKindOf(g.modeTextId);
  const PlotColours colours = PlotColours::From(c);
  g.logarithmic = c.plotParameters.LogYAxis == 1 && g.kind != GraphKind::Calibration;
  // Kind None has no builder of its own and is laid out as a spectrum.
  if (g.kind == GraphKind::MassTable)
    BuildMassTable(c, g);
  else if (g.kind == GraphKind::Calibration)
    BuildCalibration(g);
  else
    BuildSpectrum(c, colours, g);
  // A mass table without subsets would leave the list empty, and front() below needs an element.
  if (g.subsets.empty()) g.subsets.push_back({"subset 1", colours.line});
  if (g.kind == GraphKind::Calibration) g.subsets.front().colour = colours.line;
  return g;
}

}  // namespace ostrimo::ui::graph
