#pragma once
// The pressure panel: a rolling graph of the Pirani and total pressures over the last 10000
// seconds with its own Scale, Zero and zoom sliders and a scroll bar. Once a second it samples
// the latest reply header into the pressure history and, while shown, redraws. GUI thread.

#include <QWidget>

#include "config/SensorConfiguration.h"
#include "data/PressureHistory.h"
#include "ui/view/graph/GraphLayout.h"

class QScrollBar;
class QSlider;
class QTimer;

namespace ostrimo::ui::graph {

class CGraph;

class PressurePanel : public QWidget {
  Q_OBJECT
 public:
  explicit PressurePanel(QWidget* parent = nullptr);

  // Colours, axis type and titles from the configuration (at every main graph build).
  void ApplyPlotSettings(const config::SensorConfiguration& configuration);
  // A reply header arrived.
  void Reading(float piraniTorr, std::uint32_t totalWord, int filamentState);
  // One second: what the timer does.
  void Tick();

  CGraph* Graph() const { return graph_; }
  QSlider* ScaleSlider() const { return scale_; }
  QSlider* ZeroSlider() const { return zero_; }
  QSlider* ZoomSlider() const { return zoom_; }
  QScrollBar* ScrollBar() const { return scroll_; }
  const data::PressureHistory& History() const { return history_; }
  void SetExtended(bool on);

 private:
  void ApplyYAxis();
  void ApplyZoom();
  void ShowWindow(int first);
  void ShowHistory();

  CGraph* graph_;
  QSlider* scale_;
  QSlider* zero_;
  QSlider* zoom_;
  QScrollBar* scroll_;
  QTimer* timer_;
  data::PressureHistory history_;
  data::PressureHistory::Tick last_;
  bool logarithmic_ = true;
  bool pascal_ = false;
};

}  // namespace ostrimo::ui::graph
