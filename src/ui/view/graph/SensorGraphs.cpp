#include "ui/view/graph/SensorGraphs.h"

#include <QSplitter>
#include <QVBoxLayout>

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
  // The pressure panel starts with the lower half.
  split_ = true;
  const int h = splitter_->height();
  splitter_->setSizes({h - h / 2, h / 2});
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

void SensorGraphs::SetPressureShown(bool shown) {
  pressure_->setVisible(shown);
}

bool SensorGraphs::PressureShown() const {
  return !pressure_->isHidden();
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
