#include "ui/view/graph/PressurePanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/SensorViewIds.h"
#include "ui/view/graph/SliderParts.h"

namespace ostrimo::ui::graph {

namespace {

constexpr int kPoints = data::PressureHistory::kSeconds;
constexpr int kFirstKey = 1 - kPoints;  // the newest second is at 0

}  // namespace

PressurePanel::PressurePanel(QWidget* parent)
    : QWidget(parent),
      graph_(new CGraph(this)),
      scale_(MakeSlider(Qt::Vertical, 0, kPressureScale.steps, kIdPressureScale, this)),
      zero_(MakeSlider(Qt::Vertical, 0, kPressureZero.steps, kIdPressureZero, this)),
      zoom_(MakeSlider(Qt::Horizontal, 1, kPressureZoomMax, kIdPressureZoom, this)),
      scroll_(new QScrollBar(Qt::Horizontal, this)),
      timer_(new QTimer(this)) {
  setObjectName(QString::number(kIdPressurePanel));
  graph_->setObjectName(QString::number(kIdPressureGraph));
  LayOutGraphPanel(this, graph_, {scale_, zero_, zoom_, scroll_});

  graph_->SetSubsets({{tr("Pirani Pressure"), Qt::red}, {tr("Total Pressure"), Qt::blue}}, kPoints,
                     CGraph::Style::Line, kFirstKey);
  graph_->SetLegendVisible(true);
  graph_->SetKeyAxis("Seconds", kFirstKey, 1);
  graph_->SetAxisTitles(tr("Seconds"), tr("Torr"));
  graph_->SetLogarithmic(true);
  ShowHistory();
  scale_->setValue(kPressureScale.PositionOf(10000).value_or(0));
  zero_->setValue(kPressureZero.PositionOf(0.0001).value_or(0));
  zoom_->setValue(990);
  connect(scale_, &QSlider::valueChanged, this, [this] { ApplyYAxis(); });
  connect(zero_, &QSlider::valueChanged, this, [this] { ApplyYAxis(); });
  connect(zoom_, &QSlider::valueChanged, this, [this] { ApplyZoom(); });
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int first) { ShowWindow(first); });
  connect(graph_, &CGraph::WindowDragged, this,
          [this](int firstKey) { scroll_->setValue(firstKey - kFirstKey); });
  connect(graph_, &CGraph::ResetZoomRequested, this, [this] { zoom_->setValue(990); });
  ApplyYAxis();
  ApplyZoom();
  scroll_->setValue(scroll_->maximum());
  connect(timer_, &QTimer::timeout, this, &PressurePanel::Tick);
  timer_->start(1000);
}

void PressurePanel::SetExtended(bool on) {
  graph_->SetExtended(on);
}

void PressurePanel::ApplyPlotSettings(const config::SensorConfiguration& c) {
  const PlotColours colours = PlotColours::From(c);
  graph_->SetSubsets({{tr("Pirani Pressure"), ColourOf(colours.pirani)},
                      {tr("Total Pressure"), ColourOf(colours.total)}},
                     kPoints, CGraph::Style::Line, kFirstKey);
  graph_->SetBackground(ColourOf(colours.background));
  logarithmic_ = c.plotParameters.PressureLogYAxis != 0;
  graph_->SetLogarithmic(logarithmic_);
  const std::string& units = c.operatingParameters.TargetPressureUnits;
  pascal_ = units == "Pascal";
  graph_->SetAxisTitles(tr("Seconds"), QString::fromStdString(units.empty() ? "Torr" : units));
  graph_->SetMarker(0, ColourOf(colours.scan));
  ShowHistory();
  ApplyYAxis();
}

void PressurePanel::Reading(float piraniTorr, std::uint32_t totalWord, int filamentState) {
  last_.pirani = piraniTorr;
  last_.totalWord = totalWord;
  last_.filamentState = filamentState;
  last_.replySinceLastTick = true;
}

void PressurePanel::Tick() {
  history_.Push(last_);
  if (isVisible()) {
    ShowHistory();
    graph_->RequestReplot();
  }
  last_.replySinceLastTick = false;
}

void PressurePanel::ShowHistory() {
  const auto& buffer = pascal_ ? history_.Pascal() : history_.Torr();
  graph_->SetValues(0, buffer.data(), kPoints);
  graph_->SetValues(1, buffer.data() + kPoints, kPoints);
}

void PressurePanel::ApplyYAxis() {
  const double f = kPressureScale.ValueAt(scale_->value());
  const double z = kPressureZero.ValueAt(zero_->value());
  const YRange range = AxisRange(f, z, logarithmic_);
  graph_->SetYRange(range.lower, range.upper);
  graph_->SetLabelFloor(PressureLabelFloor(f));
  graph_->RequestReplot();
}

void PressurePanel::ApplyZoom() {
  const bool atEnd = scroll_->value() >= scroll_->maximum();
  const int visible = VisiblePoints(kPoints, zoom_->value(), kPressureZoomMax);
  {
    const QSignalBlocker block(scroll_);
    scroll_->setRange(0, LastWindowStart(kPoints, visible));
    scroll_->setPageStep(visible);
    scroll_->setSingleStep(std::max(1, visible / 20));
    if (atEnd) scroll_->setValue(scroll_->maximum());
  }
  ShowWindow(scroll_->value());
}

void PressurePanel::ShowWindow(int first) {
  const int visible = VisiblePoints(kPoints, zoom_->value(), kPressureZoomMax);
  graph_->SetWindow(kFirstKey + ClampWindowStart(first, kPoints, visible), visible);
  graph_->RequestReplot();
}

}  // namespace ostrimo::ui::graph
