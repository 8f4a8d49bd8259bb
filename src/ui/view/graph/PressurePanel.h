// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pressure panel: a rolling graph of the Pirani and total pressures over the last 10000
// seconds with its own Scale, Zero and zoom sliders and a scroll bar, and a column at its right
// with the pressures' information pictures and the low electron energy warning. Once a second it
// samples the latest reply header into the pressure history and, while shown, redraws.
// GUI thread.

#include <QWidget>

#include "config/SensorConfiguration.h"
#include "data/PressureHistory.h"
#include "ui/view/graph/GraphLayout.h"

class QLabel;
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

  // The "Low Electron Energy" text and its warning picture stand in the column while the
  // operating page reports an electron energy too low for the filament protection.
  void SetEnergyWarning(bool on);
  bool EnergyWarning() const { return energyWarning_; }
  // The column at the right: the captions and pictures of the information and warning tips.
  QWidget* InfoColumn() const { return column_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void BuildInfoColumn();
  void DrawPictures();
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
  QWidget* column_;
  QLabel* piraniPicture_ = nullptr;
  QLabel* totalPicture_ = nullptr;
  QLabel* energyPicture_ = nullptr;
  QLabel* energyText_ = nullptr;
  data::PressureHistory history_;
  data::PressureHistory::Tick last_;
  bool logarithmic_ = true;
  bool pascal_ = false;
  bool energyWarning_ = false;
};

}  // namespace ostrimo::ui::graph
