// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/SensorGraphs.h"

#include <QLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/MessageCatalogue.h"
#include "platform/Messages.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PanelSplitter.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/SensorViewIds.h"

namespace ostrimo::ui::graph {

namespace {
constexpr int kMinPartHeight = 93;
}

SensorGraphs::SensorGraphs(ConfigurationSource configuration, QWidget* parent)
    : QWidget(parent),
      configuration_(std::move(configuration)),
      splitter_(new PanelSplitter(this)),
      main_(new MainGraphPanel(splitter_)),
      pressure_(new PressurePanel(splitter_)) {
  setObjectName(QString::number(kIdGraphArea));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);
  splitter_->addWidget(main_);
  splitter_->addWidget(pressure_);
  // The edge between them can be dragged until either part has its least height; a window's
  // size gives the main graph its usable height first.
  main_->setMinimumHeight(kMinPartHeight);
  pressure_->setMinimumHeight(kMinPartHeight);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  connect(main_, &MainGraphPanel::AxisChanged, this, &SensorGraphs::AxisChanged);
  // Both graphs share the window's redraws.
  auto* pacer = new ReplotPacer(this);
  main_->Graph()->SetPacer(pacer);
  pressure_->Graph()->SetPacer(pacer);
}

bool SensorGraphs::event(QEvent* e) {
  if (e->type() == platform::UWM_GATHER_CONFIG || e->type() == platform::UWM_SCATTER_CONFIG) {
    auto* m = dynamic_cast<platform::MessageEvent*>(e);
    auto* c = m ? reinterpret_cast<config::SensorConfiguration*>(m->wParam) : nullptr;
    if (c && e->type() == platform::UWM_GATHER_CONFIG) Gather(*c);
    if (c && e->type() == platform::UWM_SCATTER_CONFIG) Scatter(*c);
    return true;
  }
  return QWidget::event(e);
}

void SensorGraphs::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (split_) return;
  // The pressure panel starts with the lower half, unless the main graph needs more of it.
  split_ = true;
  const int h = splitter_->height();
  const int top = std::max(h - h / 2, MainMinimumHeight());
  splitter_->setSizes({top, h - top});
  FitPressurePanel();
}

void SensorGraphs::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FitPressurePanel();
}

QSize SensorGraphs::minimumSizeHint() const {
  return {splitter_->minimumSizeHint().width(), MainMinimumHeight()};
}

int SensorGraphs::MainMinimumHeight() const {
  // The panel's sliders and scroll bar round a graph of its usable height.
  const int graph = std::max(main_->Graph()->minimumSizeHint().height(), 0);
  const int panel = main_->layout() ? main_->layout()->minimumSize().height() : graph;
  return panel - graph + kMinMainGraphHeight;
}

void SensorGraphs::FitPressurePanel() {
  const int h = height();
  const int needed = MainMinimumHeight() + splitter_->handleWidth() + kMinPartHeight;
  const bool show = pressureWanted_ && h >= needed;
  const bool shown = !pressure_->isHidden();
  if (show != shown) pressure_->setVisible(show);
  if (!show) return;
  // Back in sight, or the main graph squeezed by a smaller window: the panel takes what the main
  // graph leaves, half the area at most.
  if (show == shown && main_->height() >= MainMinimumHeight()) return;
  const int panel = std::clamp(h - h / 2, kMinPartHeight, h - needed + kMinPartHeight);
  splitter_->setSizes({h - panel - splitter_->handleWidth(), panel});
}

void SensorGraphs::ResetGraphs() {
  const config::SensorConfiguration& c = configuration_();
  main_->Build(c);
  pressure_->ApplyPlotSettings(c);
}

void SensorGraphs::GraphUpdate(const data::SampleArray& samples, std::uint32_t points) {
  main_->Update(samples, points);
}

void SensorGraphs::LineUpdate(std::uint32_t position) {
  main_->MoveMarker(position);
}

void SensorGraphs::PressureHistoryReading(const instrument::PressureReading& reading) {
  pressure_->Reading(reading.piraniTorr, reading.totalWord, reading.filamentState);
}

bool SensorGraphs::PressureMadeWay() const {
  return pressureWanted_ && pressure_->isHidden();
}

void SensorGraphs::SetPressureShown(bool shown) {
  pressureWanted_ = shown;
  if (!shown) pressure_->hide();
  FitPressurePanel();
}

void SensorGraphs::SetExtended(bool on) {
  main_->SetExtended(on);
  pressure_->SetExtended(on);
}

void SensorGraphs::Gather(config::SensorConfiguration& out) {
  main_->Gather(out.graphParametersData);
}

void SensorGraphs::Scatter(const config::SensorConfiguration& in) {
  if (in.graphParametersData.Present) main_->Scatter(in.graphParametersData);
}

}  // namespace ostrimo::ui::graph
