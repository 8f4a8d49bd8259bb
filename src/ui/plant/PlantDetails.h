// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One instrument of the plant overview in detail: its latest spectrum, the trend of its total
// pressure and mass table channels over the hour held, its description and its latest events.
// The graphs are the sensor view's, with their zoom, logarithmic axis and export. GUI thread.

#include <QWidget>

#include "publish/PlantModel.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QListWidget;

namespace ostrimo::ui::graph {
class CGraph;
}

namespace ostrimo::ui::plant {

class PlantDetails : public QWidget {
  Q_OBJECT
 public:
  PlantDetails(const publish::PlantModel& plant, int instrument, QWidget* parent = nullptr);

  // Shows what the model holds now (the graphs keep the user's zoom).
  void Refresh();
  graph::CGraph* Spectrum() const { return spectrum_; }
  graph::CGraph* Trend() const { return trend_; }
  QListWidget* Events() const { return events_; }
  QPlainTextEdit* MetaText() const { return meta_; }
  void SetLogarithmic(bool on);

 private:
  void ShowSpectrum(const publish::PlantInstrument& i);
  void ShowTrend(const publish::PlantInstrument& i);
  void ShowMeta(const publish::PlantInstrument& i);
  void ShowEvents(const publish::PlantInstrument& i);
  void Autoscale(graph::CGraph* graph);

  const publish::PlantModel& plant_;
  int instrument_;
  QLabel* heading_;
  QCheckBox* logarithmic_;
  graph::CGraph* spectrum_;
  graph::CGraph* trend_;
  QPlainTextEdit* meta_;
  QListWidget* events_;
  std::size_t spectrumPoints_ = 0;
  std::vector<int> trendChannels_;
  bool spectrumZoomed_ = false;
  bool trendZoomed_ = false;
};

}  // namespace ostrimo::ui::plant
