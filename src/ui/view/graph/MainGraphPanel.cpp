// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "ui/view/graph/GraphDialogs.h"
#include "ui/view/graph/SensorViewIds.h"
#include "ui/view/graph/SliderParts.h"

namespace ostrimo::ui::graph {

// Joins the sliders, scroll bar and mouse to one zoom model and draws the graph from it. Control
// moves enter model_ through ApplyYAxis, ApplyZoom or ShowWindow; wheel, drags, typed limits and
// autoscale change model_ first, and FollowYLimits and FollowWindow then move the controls with
// their signals blocked, so the two directions do not trigger each other. ShowY and
// ShowModelWindow pass the result to the graph. Build sets the layout that Update, the key
// conversions and the peak search rely on, so it has to come before sweep data.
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
  // The wheel and drags move the window: the model takes it, the slider and scroll bar follow,
  // and the graph snaps to whole points once the mouse lets go.
  connect(graph_, &CGraph::WindowMoved, this, [this](double lower, double upper) {
    // A range the model refuses leaves the controls and the stored positions as they were.
    if (!model_.SetWindowRange(lower, upper)) return;
    FollowWindow();
    if (!graph_->Dragging()) ShowModelWindow();
  });
  connect(graph_, &CGraph::ResetZoomRequested, this, [this] {
    // The slider holds only the position nearest to the window, so it may already stand at 1 and
    // emit nothing; the direct ApplyZoom call resets the window in that case too.
    zoom_->setValue(1);
    ApplyZoom();
  });
  connect(graph_, &CGraph::AutoscaleRequested, this, [this] { AutoscaleY(); });
  connect(graph_, &CGraph::AxisLimitsRequested, this, &MainGraphPanel::ShowAxisLimitsDialog);
  connect(graph_, &CGraph::PeakTableRequested, this, &MainGraphPanel::ShowPeakTable);
}

SliderPositions MainGraphPanel::Positions() const {
  return {scale_->value(), zero_->value(), zoom_->value()};
}

void MainGraphPanel::SetPositions(const SliderPositions& p) {
  const SliderPositions r = Resolved(p);
  {
    // With signals on, each setValue would apply one new position together with the old values of
    // the others. Blocked, all three are in place before the two calls below apply them.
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

// Replaces layout, colours, graph set-up and model together. The new layout is made in a local
// first, so a configuration without a graph kind returns before anything has changed.
void MainGraphPanel::Build(const config::SensorConfiguration& configuration) {
  MainGraphLayout next = MainGraphLayout::From(configuration);
  if (next.kind == GraphKind::None) return;
  layout_ = std::move(next);
  colours_ = PlotColours::From(configuration);
  // While this is set, ApplyYAxis and ApplyZoom return at once, so no half-built state reaches the
  // model. It has to be cleared before the two calls at the end, or they would do nothing.
  building_ = true;
  std::vector<CGraph::Subset> subsets;
  for (const auto& s : layout_.subsets)
    subsets.push_back({QString::fromStdString(s.label), ColourOf(s.colour)});
  // Bars win over interleaved when a layout has both.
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
  graph_->SetMenuItems(CGraph::kAutoscale | CGraph::kAxisLimits |
                       (layout_.kind == GraphKind::Spectrum ? CGraph::kPeakTable : 0));
  // The model needs the new point count and axis type before ApplyYAxis and ApplyZoom work out
  // ranges from it.
  model_.Reset(layout_.points, layout_.logarithmic);
  graph_->HideMarker();
  graph_->SetAnnotations({});
  SliderPositions start;
  // Positions() still holds the sliders of the graph being left. When Enter returns true, start
  // holds the positions for the new kind, and they are set silently because both Apply calls
  // follow anyway.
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
  // The announced point count may exceed the array, so the smaller one limits every read below.
  const std::size_t count = std::min<std::size_t>(points, samples.Size());
  if (layout_.interleaved) {
    const int rows = layout_.rows;
    if (rows == 0) return;
    // Splits the mixed samples into one series per row, and each row feeds the subset with the
    // same index. This branch returns early, so gas labels and the peak table are served only by
    // the single-series path.
    Deinterleave(samples.Data(), count, rows, rows_);
    for (int r = 0; r < rows; ++r) graph_->SetValues(r, rows_[static_cast<std::size_t>(r)]);
    return;
  }
  // The values go in first because RefreshPeakTable reads its peaks back from the graph's subset
  // 0.
  graph_->SetValues(0, samples.Data(), count);
  if (gasLabels_) LabelGases(samples.Data(), count);
  RefreshPeakTable();
}

// Switching off clears the labels at once. Switching on only sets the flag, and names appear with
// the next Update that reaches LabelGases.
void MainGraphPanel::SetGasLabels(bool on) {
  gasLabels_ = on;
  if (!on) graph_->SetAnnotations({});
  graph_->RequestReplot();
}

// Works for mass spectra only. A label is placed by its point index, not by its mass, and the new
// list is set even when no peak was found, so old names do not linger.
void MainGraphPanel::LabelGases(const float* values, std::size_t count) {
  if (layout_.kind != GraphKind::Spectrum) return;
  std::vector<CGraph::Annotation> labels;
  for (const auto& peak : FindGasPeaks(values, count, layout_.lowMass, layout_.samplesPerAmu,
                                       layout_.logarithmic, fittedNames_))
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
  model_.SetFromScaleAndZero(scale_->value(), zero_->value());
  ShowY();
}

// Common last step of each Y change, whether it came from the sliders or from limits. The axis
// memory gets the slider values, while the signal carries the model's own.
void MainGraphPanel::ShowY() {
  const YRange range = model_.Y();
  graph_->SetYRange(range.lower, range.upper);
  graph_->SetLabelFloor(MainLabelFloor(model_.FullScale()));
  axes_.Store(Positions(), FullScale(), ZeroValue());
  emit AxisChanged(model_.FullScale(), model_.Zero());
  graph_->RequestReplot();
}

void MainGraphPanel::FollowYLimits() {
  {
    // Unblocked, these moves would run ApplyYAxis, which would overwrite exact typed or autoscaled
    // limits with the ones the slider positions stand for.
    const QSignalBlocker a(scale_), b(zero_);
    scale_->setValue(model_.ScalePosition());
    zero_->setValue(model_.ZeroPosition());
  }
  ShowY();
}

void MainGraphPanel::ApplyZoom() {
  if (building_) return;
  // The scroll bar's value is the wished start; FollowWindow then writes back the start and length
  // the model settled on.
  model_.SetFromZoom(zoom_->value(), scroll_->value());
  FollowWindow();
  ShowModelWindow();
}

// Only the start is new here, so the scroll bar needs no new range and FollowWindow is not called.
void MainGraphPanel::ShowWindow(int first) {
  model_.SetFromZoom(zoom_->value(), first);
  ShowModelWindow();
}

// The zoom slider takes its nearest position, the scroll bar the window's start.
void MainGraphPanel::FollowWindow() {
  const int points = layout_.points;
  const int visible = model_.Count();
  // setRange can itself change the value and emit, which would run ShowWindow with the bar half
  // updated.
  const QSignalBlocker a(zoom_), b(scroll_);
  zoom_->setValue(model_.ZoomPosition());
  // The range comes before setValue below, since a scroll bar clamps its value to the range it has
  // at that moment.
  scroll_->setRange(0, LastWindowStart(points, visible));
  scroll_->setPageStep(std::max(visible, 1));
  // One step is a twentieth of the window: 200 visible points give 10, and 15 give 0, which is
  // raised to 1.
  scroll_->setSingleStep(std::max(1, visible / 20));
  scroll_->setValue(model_.First());
  axes_.Store(Positions(), FullScale(), ZeroValue());
}

void MainGraphPanel::ShowModelWindow() {
  graph_->SetWindow(model_.First(), model_.Count());
  graph_->RequestReplot();
  RefreshPeakTable();
}

// Uses only the points in the visible window. When no subset yields a range or the model refuses
// it, the method returns false with sliders and graph unchanged.
bool MainGraphPanel::AutoscaleY() {
  const auto range =
      AutoscaleRange(graph_->Values(0), model_.First(), model_.Count(), layout_.logarithmic);
  // A mass table draws one subset per row: the range covers them all.
  std::optional<YRange> all = range;
  for (int s = 1; s < graph_->SubsetCount(); ++s) {
    const auto r =
        AutoscaleRange(graph_->Values(s), model_.First(), model_.Count(), layout_.logarithmic);
    if (!r) continue;
    // Widens the range to hold both: 2 to 5 joined with 1 to 4 gives 1 to 5. If subset 0 had no
    // values, the first range found starts it.
    all = all ? YRange{std::min(all->lower, r->lower), std::max(all->upper, r->upper)} : *r;
  }
  if (!all || !model_.SetYLimits(all->lower, all->upper)) return false;
  FollowYLimits();
  return true;
}

// Turns point indices into keys. The last key is inclusive: with origin 1, step 1, first point 4
// and 10 points, the limits are 5 and 14. A step of 0 counts as 1, and SetAxisLimits does the same
// so that its division holds.
AxisLimits MainGraphPanel::ShownLimits() const {
  const double step = layout_.keyStep != 0 ? layout_.keyStep : 1;
  return {layout_.keyOrigin + step * model_.First(),
          layout_.keyOrigin + step * (model_.First() + model_.Count() - 1), model_.Y().lower,
          model_.Y().upper};
}

QString MainGraphPanel::SetAxisLimits(const AxisLimits& limits) {
  const double step = layout_.keyStep != 0 ? layout_.keyStep : 1;
  const double from = (limits.xFrom - layout_.keyOrigin) / step;
  const double to = (limits.xTo - layout_.keyOrigin) / step;
  // Written as a negated "less than" so that NaN is refused as well; the Y test below works the
  // same way.
  if (!std::isfinite(from) || !std::isfinite(to) || !(limits.xFrom < limits.xTo))
    return tr("The first %1 must be below the last.").arg(graph_->KeyName());
  if (!(limits.yMin < limits.yMax)) return tr("The Y minimum must be below the Y maximum.");
  // Y limits and window are tried on a copy, so if the second is refused, the first has not
  // reached the shown graph either.
  ZoomModel next = model_;
  if (!next.SetYLimits(limits.yMin, limits.yMax))
    return tr("A logarithmic axis needs limits above 0.");
  if (!next.SetWindowRange(from, to)) return tr("These limits do not fit the graph.");
  model_ = next;
  FollowYLimits();
  FollowWindow();
  ShowModelWindow();
  return {};
}

void MainGraphPanel::ShowAxisLimitsDialog() {
  AxisLimitsDialog dialog(
      graph_->KeyName(), ShownLimits(), [this](const AxisLimits& l) { return SetAxisLimits(l); },
      this);
  dialog.exec();
}

std::vector<Peak> MainGraphPanel::VisiblePeaks() const {
  // The count test also keeps the unsigned "count - 1" below from wrapping. The end index is
  // inclusive: first 4 and count 10 search points 4 to 13.
  if (layout_.kind != GraphKind::Spectrum || model_.Count() <= 0) return {};
  const auto first = static_cast<std::size_t>(model_.First());
  return FindPeaks(graph_->Values(0), first, first + static_cast<std::size_t>(model_.Count()) - 1,
                   layout_.keyOrigin, layout_.keyStep, layout_.logarithmic);
}

void MainGraphPanel::ShowPeakTable() {
  // Made on first use and then kept; as a child of the panel it is deleted with it.
  if (!peakTable_) peakTable_ = new PeakTableDialog(this);
  // Must come before RefreshPeakTable, which skips a table that is not visible.
  peakTable_->show();
  peakTable_->raise();
  RefreshPeakTable();
}

void MainGraphPanel::RefreshPeakTable() {
  if (!peakTable_ || !peakTable_->isVisible()) return;
  const AxisLimits shown = ShownLimits();
  peakTable_->Show(VisiblePeaks(), tr("Peaks above the noise, %1 %2 to %3")
                                       .arg(graph_->KeyName())
                                       .arg(graph_->KeyText(shown.xFrom))
                                       .arg(graph_->KeyText(shown.xTo)));
}

void MainGraphPanel::Gather(config::GraphParametersData& out) {
  // Stores the current slider values first, so that the gathered data includes the kind now on
  // show.
  axes_.Store(Positions(), FullScale(), ZeroValue());
  axes_.Gather(out);
}

void MainGraphPanel::Scatter(const config::GraphParametersData& in) {
  // Hands the values to the axis memory only; no slider is moved here.
  axes_.Scatter(in);
}

}  // namespace ostrimo::ui::graph
