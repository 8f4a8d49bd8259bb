// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The graph area of a sensor window: the main graph panel above, the pressure panel below, with
// a draggable edge between them. It is what the measurement draws on (the graph display of the
// sensor) and holds the graphs' share of the configuration. Where the area is too low for both,
// the pressure panel gives way to the main graph until there is room again. GUI thread.

#include <QWidget>
#include <functional>

#include "config/SensorConfiguration.h"
#include "instrument/GraphDisplay.h"

namespace ostrimo::ui::graph {

class MainGraphPanel;
class PanelSplitter;
class PressurePanel;

class SensorGraphs : public QWidget, public instrument::GraphDisplay {
  Q_OBJECT
 public:
  // configuration: the configuration the graphs are built for (asked at every reset).
  using ConfigurationSource = std::function<const config::SensorConfiguration&()>;
  explicit SensorGraphs(ConfigurationSource configuration, QWidget* parent = nullptr);

  // GraphDisplay
  void ResetGraphs() override;
  void GraphUpdate(const data::SampleArray& samples, std::uint32_t points) override;
  void LineUpdate(std::uint32_t position) override;
  void PressureHistoryReading(const instrument::PressureReading& reading) override;

  MainGraphPanel* Main() const { return main_; }
  PressurePanel* Pressure() const { return pressure_; }
  PanelSplitter* Splitter() const { return splitter_; }

  // The main graph's own height never goes below this while the area has room for it.
  static constexpr int kMinMainGraphHeight = 150;

  // Whether the user wants the pressure panel; it shows while there is room for it.
  void SetPressureShown(bool shown);
  bool PressureShown() const { return pressureWanted_; }
  // Whether it is out of sight for want of room.
  bool PressureMadeWay() const;
  // The main graph panel alone: the area gives up the pressure panel before it gets smaller.
  QSize minimumSizeHint() const override;
  void SetExtended(bool on);
  void Gather(config::SensorConfiguration& out);
  void Scatter(const config::SensorConfiguration& in);

 signals:
  void AxisChanged(double fullScale, double zero);

 protected:
  // Takes its share of the configuration when the sensor window gathers or scatters one.
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  ConfigurationSource configuration_;
  PanelSplitter* splitter_;
  MainGraphPanel* main_;
  PressurePanel* pressure_;
  // Shows or hides the pressure panel by the user's wish and the room there is.
  void FitPressurePanel();
  int MainMinimumHeight() const;

  bool split_ = false;
  bool pressureWanted_ = true;
};

}  // namespace ostrimo::ui::graph
