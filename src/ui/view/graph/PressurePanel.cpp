// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/PressurePanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/controls/ControlId.h"
#include "ui/controls/Icons.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/SensorViewIds.h"
#include "ui/view/graph/SliderParts.h"

namespace ostrimo::ui::graph {

namespace {

// Samples the pressure readings once a second and plots them as two traces over a fixed span of
// seconds. Reading only overwrites last_; the timer calls Tick, which pushes last_ into history_
// and, while the panel is visible, lets ShowHistory hand the buffer to the graph. The sliders and
// scroll bar act through ApplyYAxis, ApplyZoom and ShowWindow, which set only the shown range.
// ApplyPlotSettings switches unit, colours and axis type, then runs ShowHistory and ApplyYAxis
// again so that data and range match.
constexpr int kPoints = data::PressureHistory::kSeconds;
// Keys are seconds before now: with 60 points they would run from -59 to 0.
constexpr int kFirstKey = 1 - kPoints;  // the newest second is at 0
constexpr int kColumnWidth = 150;
constexpr int kPictureSide = 20;
constexpr int kInformationPicture = 218, kWarningPicture = 217;
const char* const kPictureProperty = "pictureId";

// A picture and its caption side by side; the caption wraps when the column is narrow.
QLabel* AddInfoRow(QVBoxLayout* column, int pictureId, int textId, const QString& text,
                   QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  auto* picture = new QLabel(parent);
  SetId(picture, pictureId);
  picture->setFixedSize(kPictureSide, kPictureSide);
  auto* caption = new QLabel(text, parent);
  SetId(caption, textId);
  caption->setWordWrap(true);
  row->addWidget(picture, 0, Qt::AlignTop);
  row->addWidget(caption, 1);
  column->addLayout(row);
  return picture;
}

}  // namespace

PressurePanel::PressurePanel(QWidget* parent)
    : QWidget(parent),
      graph_(new CGraph(this)),
      scale_(MakeSlider(Qt::Vertical, 0, kPressureScale.steps, kIdPressureScale, this)),
      zero_(MakeSlider(Qt::Vertical, 0, kPressureZero.steps, kIdPressureZero, this)),
      zoom_(MakeSlider(Qt::Horizontal, 1, kPressureZoomMax, kIdPressureZoom, this)),
      scroll_(new QScrollBar(Qt::Horizontal, this)),
      timer_(new QTimer(this)),
      column_(new QWidget(this)) {
  setObjectName(QString::number(kIdPressurePanel));
  graph_->setObjectName(QString::number(kIdPressureGraph));
  LayOutGraphPanel(this, graph_, {scale_, zero_, zoom_, scroll_});
  // Comes after LayOutGraphPanel because the column is added to the grid layout installed there.
  BuildInfoColumn();

  graph_->SetSubsets({{tr("Pirani Pressure"), Qt::red}, {tr("Total Pressure"), Qt::blue}}, kPoints,
                     CGraph::Style::Line, kFirstKey);
  graph_->SetLegendVisible(true);
  graph_->SetKeyAxis("Seconds", kFirstKey, 1);
  graph_->SetAxisTitles(tr("Seconds"), tr("Torr"));
  graph_->SetLogarithmic(true);
  ShowHistory();
  // When PositionOf finds no position for the value, the slider starts at 0. The sliders are set
  // before the connects, so ApplyYAxis and ApplyZoom are called by hand below.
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
  // Starts at the newest seconds. ApplyZoom has to set the range first, or the maximum would be
  // that of a fresh scroll bar.
  scroll_->setValue(scroll_->maximum());
  connect(timer_, &QTimer::timeout, this, &PressurePanel::Tick);
  timer_->start(1000);
}

// The column stands right of the Zero slider over the whole height of the panel; its rows are
// four border widths apart.
void PressurePanel::BuildInfoColumn() {
  SetId(column_, kIdPressureColumn);
  column_->setFixedWidth(kColumnWidth);
  auto* rows = new QVBoxLayout(column_);
  rows->setContentsMargins(4, 4, 0, 4);
  rows->setSpacing(4);
  piraniPicture_ =
      AddInfoRow(rows, kIdPiraniInfoPicture, kIdPiraniInfo, tr("Pirani Pressure Info"), column_);
  totalPicture_ =
      AddInfoRow(rows, kIdTotalInfoPicture, kIdTotalInfo, tr("Total Pressure Info"), column_);
  energyPicture_ =
      AddInfoRow(rows, kIdEnergyWarning, kIdEnergyText, tr("Low Electron Energy"), column_);
  // AddInfoRow returns only the picture, so the caption is looked up by its id for
  // SetEnergyWarning to hide along with it.
  energyText_ = FindById<QLabel>(column_, kIdEnergyText);
  rows->addStretch(1);
  piraniPicture_->setProperty(kPictureProperty, kInformationPicture);
  totalPicture_->setProperty(kPictureProperty, kInformationPicture);
  energyPicture_->setProperty(kPictureProperty, kWarningPicture);
  DrawPictures();
  SetEnergyWarning(false);
  // The cast relies on the panel's layout being a grid. The column takes grid column 3 and spans
  // four rows.
  static_cast<QGridLayout*>(layout())->addWidget(column_, 0, 3, 4, 1);
}

// The pictures are drawn for the screen the panel shows on.
void PressurePanel::DrawPictures() {
  const QSize side(kPictureSide, kPictureSide);
  const qreal ratio = devicePixelRatioF();
  piraniPicture_->setPixmap(Picture("information", side, ratio));
  totalPicture_->setPixmap(Picture("information", side, ratio));
  energyPicture_->setPixmap(Picture("warning", side, ratio));
}

void PressurePanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The pixel ratio may differ from the one at construction, so the pixmaps are made again on each
  // show.
  DrawPictures();
}

void PressurePanel::SetEnergyWarning(bool on) {
  energyWarning_ = on;
  // Children of the panel: they show only while the panel does.
  energyPicture_->setVisible(on);
  energyText_->setVisible(on);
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
  // Only this exact text selects the Pascal buffer in ShowHistory, so it has to be set before that
  // call. An empty unit is titled Torr, in line with the Torr buffer used then.
  pascal_ = units == "Pascal";
  graph_->SetAxisTitles(tr("Seconds"), QString::fromStdString(units.empty() ? "Torr" : units));
  // Key 0 is the newest second, at the right end of the traces.
  graph_->SetMarker(0, ColourOf(colours.scan));
  ShowHistory();
  ApplyYAxis();
}

// Draws nothing. Of several readings within one second the last one wins, and the flag tells the
// next Tick that a reply came.
void PressurePanel::Reading(float piraniTorr, std::uint32_t totalWord, int filamentState) {
  last_.pirani = piraniTorr;
  last_.totalWord = totalWord;
  last_.filamentState = filamentState;
  last_.replySinceLastTick = true;
}

void PressurePanel::Tick() {
  // Pushed on each tick, even when hidden or without a new reply, so the history keeps moving one
  // point per tick. A missing reply repeats the old values with replySinceLastTick false.
  history_.Push(last_);
  if (isVisible()) {
    ShowHistory();
    graph_->RequestDataReplot();
  }
  // Cleared only after the push, so the history sees the flag for the second just ended.
  last_.replySinceLastTick = false;
}

void PressurePanel::ShowHistory() {
  // One buffer holds both traces end to end: Pirani in the first kPoints values, total pressure in
  // the next kPoints. It must therefore hold at least twice kPoints.
  const auto& buffer = pascal_ ? history_.Pascal() : history_.Torr();
  graph_->SetValues(0, buffer.data(), kPoints);
  graph_->SetValues(1, buffer.data() + kPoints, kPoints);
}

// Reads both sliders afresh, so it serves slider moves and a change of axis type alike.
void PressurePanel::ApplyYAxis() {
  const double f = kPressureScale.ValueAt(scale_->value());
  const double z = kPressureZero.ValueAt(zero_->value());
  const YRange range = AxisRange(f, z, logarithmic_);
  graph_->SetYRange(range.lower, range.upper);
  graph_->SetLabelFloor(PressureLabelFloor(f));
  graph_->RequestReplot();
}

void PressurePanel::ApplyZoom() {
  // Must be read before setRange changes the maximum. A window that stood at the newest second
  // stays there when zoomed, and any other keeps its start as far as the new range allows.
  const bool atEnd = scroll_->value() >= scroll_->maximum();
  const int visible = VisiblePoints(kPoints, zoom_->value(), kPressureZoomMax);
  {
    // A shorter range can clamp the value and emit; blocked, the window is set just once, by the
    // call at the end.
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
  // Scroll positions count from 0, the graph's keys from kFirstKey. With 60 points, 20 visible and
  // a start of 40, the window begins at -59 + 40 = -19 and ends at 0.
  graph_->SetWindow(kFirstKey + ClampWindowStart(first, kPoints, visible), visible);
  graph_->RequestReplot();
}

}  // namespace ostrimo::ui::graph
