#include "ui/view/graph/MainGraphPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "data/SampleArray.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/GasLabels.h"
#include "ui/view/graph/SensorViewIds.h"
#include "ui/view/graph/SliderParts.h"

namespace ostrimo::ui::graph {

MainGraphPanel::MainGraphPanel(QWidget* parent)
    : QWidget(parent),
      graph_(new CGraph(this)),
      scale_(MakeSlider(Qt::Vertical, 0, kMainScale.steps, kIdMainScale, this)),
      zero_(MakeSlider(Qt::Vertical, 0, kMainZero.steps, kIdMainZero, this)),
      zoom_(MakeSlider(Qt::Horizontal, 1, kMainZoomMax, kIdMainZoom, this)),
      scroll_(new QScrollBar(Qt::Horizontal, this)) {
  graph_->setObjectName(QString::number(kIdMainGraph));
  LayOutGraphPanel(this, graph_, {scale_, zero_, zoom_, scroll_});
  scale_->setValue(DefaultScalePosition());
  zero_->setValue(DefaultZeroPosition());
  zoom_->setValue(1);
  connect(scale_, &QSlider::valueChanged, this, [this] { ApplyYAxis(); });
  connect(zero_, &QSlider::valueChanged, this, [this] { ApplyYAxis(); });
  connect(zoom_, &QSlider::valueChanged, this, [this] { ApplyZoom(); });
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int first) { ShowWindow(first); });
  connect(graph_, &CGraph::WindowDragged, this, [this](int first) { scroll_->setValue(first); });
  connect(graph_, &CGraph::ResetZoomRequested, this, [this] {
    zoom_->setValue(1);
    ApplyZoom();
  });
}

SliderPositions MainGraphPanel::Positions() const {
  return {scale_->value(), zero_->value(), zoom_->value()};
}

void MainGraphPanel::SetPositions(const SliderPositions& p) {
  const SliderPositions r = Resolved(p);
  {
    const QSignalBlocker a(scale_), b(zero_), c(zoom_);
    scale_->setValue(r.scale);
    zero_->setValue(r.zero);
    zoom_->setValue(r.zoom);
  }
  ApplyYAxis();
  ApplyZoom();
}

double MainGraphPanel::FullScale() const {
  return kMainScale.ValueAt(scale_->value());
}

double MainGraphPanel::ZeroValue() const {
  return kMainZero.ValueAt(zero_->value());
}

void MainGraphPanel::SetExtended(bool on) {
  graph_->SetExtended(on);
}

void MainGraphPanel::Build(const config::SensorConfiguration& configuration) {
  MainGraphLayout next = MainGraphLayout::From(configuration);
  if (next.kind == GraphKind::None) return;
  layout_ = std::move(next);
  colours_ = PlotColours::From(configuration);
  building_ = true;
  std::vector<CGraph::Subset> subsets;
  for (const auto& s : layout_.subsets)
    subsets.push_back({QString::fromStdString(s.label), ColourOf(s.colour)});
  const auto style = layout_.bars          ? CGraph::Style::Impulse
                     : layout_.interleaved ? CGraph::Style::LineAndDiscs
                                           : CGraph::Style::Line;
  graph_->SetSubsets(subsets, layout_.points, style);
  graph_->SetPointLabels(layout_.labels);
  graph_->SetKeyAxis(QString::fromStdString(layout_.keyName), layout_.keyOrigin, layout_.keyStep);
  graph_->SetTitle(QString::fromStdString(layout_.title));
  graph_->SetAxisTitles(QString::fromStdString(layout_.xTitle),
                        QString::fromStdString(layout_.yTitle));
  graph_->SetLogarithmic(layout_.logarithmic);
  graph_->SetBackground(ColourOf(colours_.background));
  graph_->SetLegendVisible(layout_.interleaved);
  graph_->HideMarker();
  graph_->SetAnnotations({});
  SliderPositions start;
  if (axes_.Enter(layout_.kind, Positions(), start)) {
    const QSignalBlocker a(scale_), b(zero_), c(zoom_);
    scale_->setValue(start.scale);
    zero_->setValue(start.zero);
    zoom_->setValue(start.zoom);
  }
  building_ = false;
  ApplyYAxis();
  ApplyZoom();
  graph_->ReplotNow();
}

void MainGraphPanel::Update(const data::SampleArray& samples, std::uint32_t points) {
  if (graph_->Dragging()) return;  // the next chunk brings the whole sweep again
  const std::size_t count = std::min<std::size_t>(points, samples.Size());
  if (layout_.interleaved) {
    const int rows = layout_.rows;
    if (rows == 0) return;
    Deinterleave(samples.Data(), count, rows, rows_);
    for (int r = 0; r < rows; ++r) graph_->SetValues(r, rows_[static_cast<std::size_t>(r)]);
    return;
  }
  graph_->SetValues(0, samples.Data(), count);
  if (gasLabels_) LabelGases(samples.Data(), count);
}

void MainGraphPanel::SetGasLabels(bool on) {
  gasLabels_ = on;
  if (!on) graph_->SetAnnotations({});
  graph_->RequestReplot();
}

void MainGraphPanel::LabelGases(const float* values, std::size_t count) {
  if (layout_.kind != GraphKind::Spectrum) return;
  std::vector<CGraph::Annotation> labels;
  for (const auto& peak : FindGasPeaks(values, count, layout_.lowMass, layout_.samplesPerAmu))
    labels.push_back(
        {static_cast<double>(peak.point), peak.value, QString::fromStdString(peak.name)});
  graph_->SetAnnotations(labels);
}

void MainGraphPanel::MoveMarker(std::uint32_t position) {
  graph_->SetMarker(static_cast<double>(position), ColourOf(colours_.scan));
  graph_->RequestDataReplot();
}

void MainGraphPanel::ApplyYAxis() {
  if (building_) return;
  const double f = FullScale();
  const double z = ZeroValue();
  const YRange range = AxisRange(f, z, layout_.logarithmic);
  graph_->SetYRange(range.lower, range.upper);
  graph_->SetLabelFloor(MainLabelFloor(f));
  axes_.Store(Positions(), f, z);
  emit AxisChanged(f, z);
  graph_->RequestReplot();
}

void MainGraphPanel::ApplyZoom() {
  if (building_) return;
  const int points = layout_.points;
  const int visible = VisiblePoints(points, zoom_->value(), kMainZoomMax);
  axes_.Store(Positions(), FullScale(), ZeroValue());
  {
    const QSignalBlocker block(scroll_);
    scroll_->setRange(0, LastWindowStart(points, visible));
    scroll_->setPageStep(std::max(visible, 1));
    scroll_->setSingleStep(std::max(1, visible / 20));
  }
  ShowWindow(scroll_->value());
}

void MainGraphPanel::ShowWindow(int first) {
  const int points = layout_.points;
  const int visible = VisiblePoints(points, zoom_->value(), kMainZoomMax);
  graph_->SetWindow(ClampWindowStart(first, points, visible), visible);
  graph_->RequestReplot();
}

void MainGraphPanel::Gather(config::GraphParametersData& out) {
  axes_.Store(Positions(), FullScale(), ZeroValue());
  axes_.Gather(out);
}

void MainGraphPanel::Scatter(const config::GraphParametersData& in) {
  axes_.Scatter(in);
}

}  // namespace ostrimo::ui::graph
