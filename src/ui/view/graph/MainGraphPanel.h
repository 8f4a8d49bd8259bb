// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main graph with its Scale and Zero sliders at the sides, the horizontal zoom slider and a
// scroll bar under it. Builds the graph for the configured scan mode, keeps slider positions per
// graph kind, and takes the sweep data and progress marker. One zoom model stands behind the
// sliders, the mouse wheel and drags, typed axis limits and autoscale; its context menu offers
// the peak table of the visible range. GUI thread.

#include <QWidget>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/SensorConfiguration.h"
#include "ui/view/graph/AxisMemory.h"
#include "ui/view/graph/GraphLayout.h"
#include "ui/view/graph/SpectrumReading.h"
#include "ui/view/graph/ZoomModel.h"

class QLabel;
class QScrollBar;
class QSlider;

namespace ostrimo::data {
class SampleArray;
}

namespace ostrimo::ui::graph {

class CGraph;
class PeakTableDialog;
struct AxisLimits;

class MainGraphPanel : public QWidget {
  Q_OBJECT
 public:
  explicit MainGraphPanel(QWidget* parent = nullptr);

  // Builds the graph for the configuration's scan mode; a mode without a graph kind keeps the
  // current graph.
  void Build(const config::SensorConfiguration& configuration);
  // A chunk arrived: the first `points` elements are the current sweep. Left alone while the
  // user drags the graph.
  void Update(const data::SampleArray& samples, std::uint32_t points);
  void MoveMarker(std::uint32_t position);

  CGraph* Graph() const { return graph_; }
  QSlider* ScaleSlider() const { return scale_; }
  QSlider* ZeroSlider() const { return zero_; }
  QSlider* ZoomSlider() const { return zoom_; }
  QScrollBar* ScrollBar() const { return scroll_; }
  const MainGraphLayout& Layout() const { return layout_; }
  AxisMemory& Axes() { return axes_; }
  SliderPositions Positions() const;
  void SetPositions(const SliderPositions& positions);
  double FullScale() const;
  double ZeroValue() const;
  void SetExtended(bool on);
  // Names the peaks of common gases in mass sweeps (off at start).
  void SetGasLabels(bool on);
  bool GasLabels() const { return gasLabels_; }
  // The gases a composition fit identified by mass: they name the peaks from the next sweep on.
  void SetFittedNames(std::map<int, std::string> names) { fittedNames_ = std::move(names); }

  const ZoomModel& Zoom() const { return model_; }
  // Y from the visible values with a margin; false when nothing visible has a value.
  bool AutoscaleY();
  // Typed limits (X in keys): an empty text when taken, else why they are refused.
  QString SetAxisLimits(const AxisLimits& limits);
  AxisLimits ShownLimits() const;
  void ShowAxisLimitsDialog();
  // The peaks of the visible range of a mass sweep.
  std::vector<Peak> VisiblePeaks() const;
  void ShowPeakTable();
  PeakTableDialog* PeakTable() const { return peakTable_; }

  // Persistence of the per-kind positions.
  void Gather(config::GraphParametersData& out);
  void Scatter(const config::GraphParametersData& in);

 signals:
  // The Scale or Zero slider moved (the tone follows the Y axis).
  void AxisChanged(double fullScale, double zero);

 private:
  // The sliders moved: the model follows them.
  void ApplyYAxis();
  void ApplyZoom();
  void ShowWindow(int first);
  // The model changed otherwise: the sliders follow it.
  void FollowYLimits();
  void FollowWindow();
  // The graph shows the model.
  void ShowY();
  void ShowModelWindow();
  void LabelGases(const float* values, std::size_t count);
  void RefreshPeakTable();

  CGraph* graph_;
  QSlider* scale_;
  QSlider* zero_;
  QSlider* zoom_;
  QScrollBar* scroll_;
  MainGraphLayout layout_;
  PlotColours colours_;
  AxisMemory axes_;
  ZoomModel model_;
  PeakTableDialog* peakTable_ = nullptr;
  std::vector<std::vector<double>> rows_;
  bool building_ = false;
  bool gasLabels_ = false;
  std::map<int, std::string> fittedNames_;
};

}  // namespace ostrimo::ui::graph
