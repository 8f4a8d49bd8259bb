// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/CGraph.h"

#include <qcustomplot.h>

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPicture>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "platform/OutputFile.h"
#include "ui/controls/UserPrompts.h"
#include "ui/view/graph/ImageSizeDialog.h"
#include "ui/view/graph/SpectrumReading.h"

namespace ostrimo::ui::graph {

namespace {

constexpr int kMinReplotMs = 40;  // at most 25 redraws per second
constexpr int kPixelsPerLabel = 48;

// A text cell of the data export: led by an apostrophe when it begins like a formula, so that a
// spreadsheet shows it as the text it is, and quoted when it holds a comma, quote or line end.
QString CsvText(QString text) {
  if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front())) text.prepend('\'');
  if (text.contains(QRegularExpression("[,\"\r\n]")))
    text = '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
  return text;
}

double Nan() {
  return std::numeric_limits<double>::quiet_NaN();
}

// Y tick labels in the view's own number form, "0" below a floor.
class FloorTicker : public QCPAxisTicker {
 public:
  explicit FloorTicker(const double* floor) : floor_(floor) {}

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(YLabelText(tick, *floor_));
  }

 private:
  const double* floor_;
};

class FloorLogTicker : public QCPAxisTickerLog {
 public:
  explicit FloorLogTicker(const double* floor) : floor_(floor) {}

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(YLabelText(tick, *floor_));
  }

 private:
  const double* floor_;
};

// Point labels, thinned to what fits: every n-th label of the whole list is drawn, so labels
// stay on the same points while the window moves.
class PointLabelTicker : public QCPAxisTicker {
 public:
  std::vector<double> keys;
  std::vector<QString> texts;
  int maxLabels = 10;

 protected:
  double getTickStep(const QCPRange&) override { return 1; }
  int getSubTickCount(double) override { return 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    const auto it = std::lower_bound(keys.begin(), keys.end(), tick - 0.25);
    if (it == keys.end() || std::fabs(*it - tick) > 0.25) return {};
    return texts[static_cast<std::size_t>(it - keys.begin())];
  }
  QVector<double> createTickVector(double, const QCPRange& range) override {
    QVector<double> ticks;
    const auto lo = std::lower_bound(keys.begin(), keys.end(), range.lower);
    const auto hi = std::upper_bound(keys.begin(), keys.end(), range.upper);
    const long count = hi - lo;
    if (count <= 0) return ticks;
    const long stride = std::max<long>(1, (count + maxLabels - 1) / std::max(maxLabels, 1));
    for (auto it = lo; it != hi; ++it)
      if ((it - keys.begin()) % stride == 0) ticks.push_back(*it);
    return ticks;
  }
};

// Fonts sized in pixels of a 96-dpi screen: the graph is laid out at screen size and scaled onto
// a printer, and a font sized in points would grow with the printer's resolution instead.
QFont PixelFont(const QFont& base, double points, bool bold = false) {
  QFont f(base);
  f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  if (bold) f.setWeight(QFont::Bold);
  return f;
}

QColor Foreground(const QColor& background) {
  return background.lightness() < 128 ? QColor(230, 230, 230) : QColor(Qt::black);
}

// The grid on paper and in files: a light grey half a point wide (in the graph's 96-dpi pixels,
// which printing scales to the page), mid grey on a dark background.
QPen PaperGridPen(const QColor& background) {
  const QColor grey = background.lightness() < 128 ? QColor(110, 110, 110) : QColor(185, 185, 185);
  return QPen(grey, 0.5 * 96.0 / 72.0, Qt::SolidLine);
}

// The readout's band above the plot area.
int ReadoutBand(const QFont& font) {
  return QFontMetrics(font).height() + 6;
}

// The parts of a QSvgGenerator document: what stands in its definitions and what in its body.
struct SvgParts {
  QByteArray head;  // up to and including "<defs>"
  QByteArray defs;
  QByteArray body;
};

SvgParts SplitSvg(const QByteArray& svg) {
  SvgParts p;
  const qsizetype defsAt = svg.indexOf("<defs>");
  const qsizetype defsEnd = svg.indexOf("</defs>");
  const qsizetype end = svg.lastIndexOf("</svg>");
  if (defsAt < 0 || defsEnd < defsAt || end < defsEnd) return p;
  const qsizetype inner = defsAt + 6;
  p.head = svg.left(inner);
  p.defs = svg.mid(inner, defsEnd - inner);
  p.body = svg.mid(defsEnd + 7, end - defsEnd - 7);
  return p;
}

}  // namespace

ReplotPacer::ReplotPacer(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ReplotPacer::Pass);
}

void ReplotPacer::Request(CGraph* graph) {
  if (std::find(pending_.begin(), pending_.end(), graph) == pending_.end())
    pending_.emplace_back(graph);
  if (timer_.isActive()) return;
  const qint64 since = sinceLastPass_.isValid() ? sinceLastPass_.elapsed() : holdMs_;
  timer_.start(static_cast<int>(std::max<qint64>(0, holdMs_ - since)));
}

void ReplotPacer::Pass() {
  const auto graphs = std::exchange(pending_, {});
  long drawn = 0;
  for (const auto& g : graphs) {
    if (!g) continue;
    g->DrawPending();
    ++drawn;
  }
  redraws_ += drawn;
  holdMs_ = drawn * kMinReplotMs;
  sinceLastPass_.start();
}

QColor ColourOf(std::uint32_t ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                static_cast<int>((ref >> 16) & 0xFF));
}

struct CGraph::Impl {
  QCustomPlot* plot = nullptr;
  QCPTextElement* title = nullptr;
  std::vector<QCPGraph*> graphs;
  std::vector<QColor> colours;
  QSharedPointer<PointLabelTicker> pointTicker{new PointLabelTicker};
  QSharedPointer<QCPAxisTicker> numberTicker{new QCPAxisTicker};
  double floor = 0;
  QSharedPointer<FloorTicker> linearTicker{new FloorTicker(&floor)};
  QSharedPointer<FloorLogTicker> logTicker{new FloorLogTicker(&floor)};
  QCPLayer* data = nullptr;  // the lines, the marker and the annotations
  QCPItemStraightLine* marker = nullptr;
  std::vector<QCPItemText*> annotations;   // the first `shown` are in use
  std::vector<CGraph::Annotation> placed;  // what they show
  std::size_t shown = 0;
  bool labelled = false;
  QCPItemTracer* tracer = nullptr;  // rings the point the readout reads
  QCPItemText* readout = nullptr;
  QAction* autoscale = nullptr;
  QAction* limits = nullptr;
  QAction* peaks = nullptr;
  QAction* reset = nullptr;
  QAction* save = nullptr;
  // The screen's state while drawing for paper.
  bool markerShown = false;
  bool readoutShown = false;
  int maxLabels = 10;
};

CGraph::CGraph(QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Impl>()), replotTimer_(new QTimer(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  d_->plot = new QCustomPlot(this);
  layout->addWidget(d_->plot);
  d_->plot->setNoAntialiasingOnDrag(true);
  // The plot fills all of itself with its background, so a redraw need not repaint the sensor
  // window's frame and panels beneath it first.
  d_->plot->setAttribute(Qt::WA_OpaquePaintEvent);
  d_->plot->plotLayout()->insertRow(0);
  d_->title = new QCPTextElement(d_->plot, QString(), PixelFont(font(), 10, true));
  for (QCPAxis* axis : {d_->plot->xAxis, d_->plot->yAxis}) {
    axis->setTickLabelFont(PixelFont(font(), 9));
    axis->setLabelFont(PixelFont(font(), 9));
  }
  d_->plot->legend->setFont(PixelFont(font(), 9));
  // Room for the last X label, which stands half beyond the axis's end, and above the plot area
  // a band for the readout.
  d_->plot->axisRect()->setMinimumMargins(QMargins(0, ReadoutBand(PixelFont(font(), 9)), 16, 0));
  d_->plot->plotLayout()->addElement(0, 0, d_->title);
  d_->plot->xAxis->setTicker(d_->numberTicker);
  d_->plot->yAxis->setTicker(d_->linearTicker);
  // The view writes its own Y labels; no power rendering by the library.
  d_->plot->yAxis->setNumberFormat("g");
  d_->plot->yAxis->setNumberPrecision(2);
  d_->plot->legend->setVisible(false);
  d_->plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  // What changes with every chunk has a buffer of its own, so a new chunk redraws only that and
  // the axes, grid, titles and legend keep their last drawing.
  d_->plot->addLayer("data", d_->plot->layer("main"), QCustomPlot::limAbove);
  d_->data = d_->plot->layer("data");
  d_->data->setMode(QCPLayer::lmBuffered);
  // Nothing here draws on the library's top layer (it holds the rubber band, which the graph does
  // not use); as a logical layer it shares the axes' buffer and each frame blends one buffer less.
  d_->plot->layer("overlay")->setMode(QCPLayer::lmLogical);
  d_->marker = new QCPItemStraightLine(d_->plot);
  d_->marker->setLayer(d_->data);
  d_->marker->setVisible(false);
  d_->tracer = new QCPItemTracer(d_->plot);
  d_->tracer->setLayer(d_->data);
  d_->tracer->setStyle(QCPItemTracer::tsCircle);
  d_->tracer->setSize(9);
  d_->tracer->setVisible(false);
  d_->readout = new QCPItemText(d_->plot);
  d_->readout->setLayer(d_->data);
  d_->readout->setClipToAxisRect(false);
  d_->readout->position->setType(QCPItemPosition::ptAxisRectRatio);
  d_->readout->position->setCoords(1, 0);
  d_->readout->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
  d_->readout->setFont(PixelFont(font(), 9));
  d_->readout->setPadding(QMargins(4, 1, 4, 1));
  d_->readout->setVisible(false);
  d_->plot->setMouseTracking(true);
  d_->plot->installEventFilter(this);
  d_->plot->setFocusPolicy(Qt::ClickFocus);
  connect(d_->plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    if (dragging_) return;
    ShowReadoutAt(e->pos());
  });
  d_->autoscale = new QAction(tr("Autoscale Y"), this);
  d_->autoscale->setShortcut(Qt::Key_Home);
  d_->autoscale->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  d_->limits = new QAction(tr("Axis Limits\u2026"), this);
  d_->peaks = new QAction(tr("Peak Table\u2026"), this);
  d_->reset = new QAction(tr("Reset zoom"), this);
  d_->save = new QAction(tr("Save image..."), this);
  connect(d_->autoscale, &QAction::triggered, this, &CGraph::AutoscaleRequested);
  connect(d_->limits, &QAction::triggered, this, &CGraph::AxisLimitsRequested);
  connect(d_->peaks, &QAction::triggered, this, &CGraph::PeakTableRequested);
  connect(d_->reset, &QAction::triggered, this, &CGraph::ResetZoomRequested);
  connect(d_->save, &QAction::triggered, this, &CGraph::SaveImageWithDialogs);
  SetMenuItems(0);
  connect(d_->plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this](const QCPRange& r) {
            if (!settingWindow_) emit WindowMoved(r.lower + 0.5, r.upper - 0.5);
          });
  d_->plot->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(d_->plot, &QWidget::customContextMenuRequested, this, &CGraph::ShowContextMenu);
  connect(d_->plot, &QCustomPlot::mousePress, this, [this] { dragging_ = extended_; });
  connect(d_->plot, &QCustomPlot::mouseRelease, this, [this] {
    dragging_ = false;
    if (!extended_) return;
    const auto range = d_->plot->xAxis->range();
    emit WindowDragged(static_cast<int>(std::lround(range.lower + 0.5)));
    emit WindowMoved(range.lower + 0.5, range.upper - 0.5);
  });
  replotTimer_->setSingleShot(true);
  connect(replotTimer_, &QTimer::timeout, this, &CGraph::DrawPending);
  ApplyColours(false);
}

CGraph::~CGraph() = default;

void CGraph::SetTitle(const QString& title) {
  d_->title->setText(title);
  d_->title->setVisible(!title.isEmpty());
  d_->plot->plotLayout()->setRowStretchFactor(0, title.isEmpty() ? 0.001 : 1);
}

void CGraph::SetAxisTitles(const QString& x, const QString& y) {
  d_->plot->xAxis->setLabel(x);
  d_->plot->yAxis->setLabel(y);
}

void CGraph::SetSubsets(const std::vector<Subset>& subsets, int points, Style style, int firstKey) {
  d_->plot->clearGraphs();
  d_->graphs.clear();
  d_->colours.clear();
  points_ = std::max(points, 0);
  firstKey_ = firstKey;
  QVector<QCPGraphData> empty(points_);
  for (int i = 0; i < points_; ++i) empty[i] = QCPGraphData(firstKey + i, Nan());
  for (const auto& s : subsets) {
    QCPGraph* g = d_->plot->addGraph();
    g->setLayer(d_->data);
    g->setName(s.label);
    g->setAdaptiveSampling(true);
    // Antialiased data lines cost about as much again as the rest of a large graph's redraw;
    // a spectrum drawn one pixel wide reads the same without it.
    g->setAntialiased(false);
    g->data()->set(empty, true);
    if (style == Style::Impulse) g->setLineStyle(QCPGraph::lsImpulse);
    if (style == Style::LineAndDiscs)
      g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
    d_->graphs.push_back(g);
    d_->colours.push_back(s.colour);
  }
  ApplyColours(false);
}

int CGraph::SubsetCount() const {
  return static_cast<int>(d_->graphs.size());
}

void CGraph::SetPointLabels(const std::vector<PointLabel>& labels) {
  auto& t = *d_->pointTicker;
  t.keys.clear();
  t.texts.clear();
  for (const auto& l : labels) {
    t.keys.push_back(firstKey_ + l.point);
    t.texts.push_back(QString::fromStdString(l.text));
  }
  d_->labelled = !labels.empty();
  d_->plot->xAxis->setTicker(d_->labelled ? QSharedPointer<QCPAxisTicker>(d_->pointTicker)
                                          : d_->numberTicker);
}

void CGraph::SetValues(int subset, const float* values, std::size_t count) {
  if (subset < 0 || subset >= SubsetCount()) return;
  auto series = d_->graphs[static_cast<std::size_t>(subset)]->data();
  std::size_t i = 0;
  for (auto it = series->begin(); it != series->end() && i < count; ++it, ++i)
    it->value = values[i] == kNoValue ? Nan() : static_cast<double>(values[i]);
}

void CGraph::SetValues(int subset, const std::vector<double>& values) {
  if (subset < 0 || subset >= SubsetCount()) return;
  auto series = d_->graphs[static_cast<std::size_t>(subset)]->data();
  std::size_t i = 0;
  for (auto it = series->begin(); it != series->end() && i < values.size(); ++it, ++i)
    it->value = values[i];
}

double CGraph::Value(int subset, int point) const {
  if (subset < 0 || subset >= SubsetCount() || point < 0 || point >= points_) return Nan();
  return (d_->graphs[static_cast<std::size_t>(subset)]->data()->constBegin() + point)->value;
}

std::vector<double> CGraph::Values(int subset) const {
  std::vector<double> values;
  if (subset < 0 || subset >= SubsetCount()) return values;
  const auto series = d_->graphs[static_cast<std::size_t>(subset)]->data();
  values.reserve(static_cast<std::size_t>(series->size()));
  for (auto it = series->constBegin(); it != series->constEnd(); ++it) values.push_back(it->value);
  return values;
}

void CGraph::SetLogarithmic(bool logarithmic) {
  logarithmic_ = logarithmic;
  auto* y = d_->plot->yAxis;
  y->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
  y->setTicker(logarithmic ? QSharedPointer<QCPAxisTicker>(d_->logTicker)
                           : QSharedPointer<QCPAxisTicker>(d_->linearTicker));
}

void CGraph::SetYRange(double lower, double upper) {
  d_->plot->yAxis->setRange(lower, upper);
}

YRange CGraph::YAxis() const {
  const auto r = d_->plot->yAxis->range();
  return {r.lower, r.upper};
}

void CGraph::SetLabelFloor(double floor) {
  d_->floor = floor;
}

QString CGraph::YTickText(double value) const {
  return QString::fromStdString(YLabelText(value, d_->floor));
}

void CGraph::SetWindow(int firstKey, int count) {
  windowFirst_ = firstKey;
  windowCount_ = std::max(count, 1);
  settingWindow_ = true;
  d_->plot->xAxis->setRange(firstKey - 0.5, firstKey + windowCount_ - 0.5);
  settingWindow_ = false;
}

std::pair<double, double> CGraph::XAxis() const {
  const auto r = d_->plot->xAxis->range();
  return {r.lower, r.upper};
}

std::vector<QString> CGraph::XTickTexts() const {
  d_->plot->replot(QCustomPlot::rpImmediateRefresh);
  const auto labels = d_->plot->xAxis->tickVectorLabels();
  return {labels.begin(), labels.end()};
}

void CGraph::SetMarker(double key, const QColor& colour) {
  markerKey_ = key;
  d_->marker->point1->setCoords(key, 0);
  d_->marker->point2->setCoords(key, 1);
  d_->marker->setPen(QPen(colour, 1));
  d_->marker->setVisible(true);
}

void CGraph::HideMarker() {
  markerKey_ = -1;
  d_->marker->setVisible(false);
}

void CGraph::SetAnnotations(const std::vector<Annotation>& annotations) {
  auto& items = d_->annotations;
  while (items.size() < annotations.size()) {
    auto* item = new QCPItemText(d_->plot);
    item->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    item->setFont(PixelFont(font(), 9));
    item->setPadding(QMargins(0, 0, 0, 3));
    item->setClipToAxisRect(true);
    item->setLayer(d_->data);
    items.push_back(item);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool used = i < annotations.size();
    items[i]->setVisible(used);
    if (!used) continue;
    items[i]->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    items[i]->setText(annotations[i].text);
  }
  d_->placed = annotations;
  d_->shown = annotations.size();
  PlaceAnnotations(d_->plot->axisRect()->height());
  ApplyColours(false);
}

void CGraph::PlaceAnnotations(int plotHeight) {
  const QCPRange r = d_->plot->yAxis->range();
  const bool log = logarithmic_ && r.lower > 0;
  const double lo = log ? std::log10(r.lower) : r.lower;
  const double hi = log ? std::log10(r.upper) : r.upper;
  const int textHeight = QFontMetrics(PixelFont(font(), 9)).height() + 3;
  // The label's bottom may rise no higher than its own height below the plot area's top.
  const double top = std::min(1.0, static_cast<double>(textHeight) / std::max(plotHeight, 1));
  for (std::size_t i = 0; i < d_->shown; ++i) {
    const auto& a = d_->placed[i];
    const double v = log ? (a.value > 0 ? std::log10(a.value) : -HUGE_VAL) : a.value;
    const double height = hi > lo ? (v - lo) / (hi - lo) : 0;
    QCPItemText* item = d_->annotations[i];
    // A peak below the axis has nothing to name in sight.
    item->setVisible(height >= 0);
    item->position->setCoords(a.key, std::max(1.0 - height, top));
  }
}

std::vector<QString> CGraph::AnnotationTexts() const {
  std::vector<QString> texts;
  for (std::size_t i = 0; i < d_->shown; ++i) texts.push_back(d_->annotations[i]->text());
  return texts;
}

namespace {
QRect ItemRect(const QCPItemText* item, const QPoint& offset) {
  return QRectF(item->topLeft->pixelPosition(), item->bottomRight->pixelPosition())
      .toAlignedRect()
      .translated(offset);
}
}  // namespace

std::vector<QRect> CGraph::AnnotationRects() const {
  std::vector<QRect> rects;
  for (std::size_t i = 0; i < d_->shown; ++i)
    if (d_->annotations[i]->visible())
      rects.push_back(ItemRect(d_->annotations[i], d_->plot->pos()));
  return rects;
}

QRect CGraph::ReadoutRect() const {
  return d_->readout->visible() ? ItemRect(d_->readout, d_->plot->pos()) : QRect();
}

void CGraph::SetBackground(const QColor& colour) {
  background_ = colour;
  ApplyColours(false);
}

void CGraph::SetLegendVisible(bool visible) {
  d_->plot->legend->setVisible(visible);
}

bool CGraph::LegendVisible() const {
  return d_->plot->legend->visible();
}

void CGraph::SetMenuItems(int items) {
  d_->autoscale->setVisible(items & kAutoscale);
  d_->limits->setVisible(items & kAxisLimits);
  d_->peaks->setVisible(items & kPeakTable);
  // The key works only where the menu offers the item.
  if (items & kAutoscale)
    addAction(d_->autoscale);
  else
    removeAction(d_->autoscale);
}

std::vector<QAction*> CGraph::MenuActions() const {
  std::vector<QAction*> shown;
  for (QAction* a : {d_->autoscale, d_->limits, d_->peaks, d_->reset, d_->save})
    if (a->isVisible()) shown.push_back(a);
  return shown;
}

QString CGraph::KeyText(double key) const {
  // The fewest decimals that write every step exactly (three at most).
  int decimals = 0;
  for (double scaled = std::fabs(keyStep_); decimals < 3; scaled *= 10, ++decimals)
    if (std::fabs(scaled - std::round(scaled)) < 1e-6) break;
  return QString::number(key, 'f', decimals);
}

QString CGraph::ValueText(double value) {
  return QString::fromStdString(YLabelText(value, 0)).trimmed();
}

QRect CGraph::PlotArea() const {
  return d_->plot->axisRect()->rect().translated(d_->plot->pos());
}

QPoint CGraph::PixelOf(double key, double value) const {
  const double x = d_->plot->xAxis->coordToPixel(key);
  const double y = d_->plot->yAxis->coordToPixel(value);
  return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))) +
         d_->plot->pos();
}

bool CGraph::ShowReadoutAt(const QPoint& position) {
  const QPoint at = position - d_->plot->pos();
  if (d_->graphs.empty() || !d_->plot->axisRect()->rect().contains(at)) {
    HideReadout();
    return false;
  }
  const double cursor = d_->plot->xAxis->pixelToCoord(at.x()) - firstKey_;
  // Of several subsets, the one whose point lies nearest the cursor in height.
  int bestSubset = -1;
  std::size_t bestPoint = 0;
  double bestDistance = HUGE_VAL;
  for (int s = 0; s < SubsetCount(); ++s) {
    const std::vector<double> values = Values(s);
    const auto point = SnapToPoint(values, cursor);
    if (!point) continue;
    const double y = d_->plot->yAxis->coordToPixel(values[*point]);
    const double distance = std::isfinite(y) ? std::fabs(y - at.y()) : HUGE_VAL / 2;
    if (bestSubset < 0 || distance < bestDistance) {
      bestSubset = s;
      bestPoint = *point;
      bestDistance = distance;
    }
  }
  if (bestSubset < 0) {
    HideReadout();
    return false;
  }
  const int point = static_cast<int>(bestPoint);
  const double value = Value(bestSubset, point);
  QString text = keyName_ + " " + KeyText(KeyOf(point)) + "   " + ValueText(value);
  if (SubsetCount() > 1)
    text.prepend(d_->graphs[static_cast<std::size_t>(bestSubset)]->name() + ": ");
  d_->readout->setText(text);
  d_->readout->setVisible(true);
  d_->tracer->position->setCoords(firstKey_ + point, value);
  d_->tracer->setVisible(true);
  readoutPoint_ = point;
  RequestDataReplot();
  return true;
}

void CGraph::HideReadout() {
  const bool was = d_->readout->visible();
  d_->readout->setVisible(false);
  d_->tracer->setVisible(false);
  readoutPoint_ = -1;
  if (was) RequestDataReplot();
}

QString CGraph::ReadoutText() const {
  return d_->readout->visible() ? d_->readout->text() : QString();
}

bool CGraph::eventFilter(QObject* watched, QEvent* e) {
  if (watched == d_->plot && e->type() == QEvent::Leave) HideReadout();
  return QWidget::eventFilter(watched, e);
}

void CGraph::SetExtended(bool on) {
  extended_ = on;
  d_->plot->setInteractions(on ? QCP::iRangeDrag | QCP::iRangeZoom : QCP::Interactions());
  d_->plot->axisRect()->setRangeDrag(Qt::Horizontal);
  d_->plot->axisRect()->setRangeZoom(Qt::Horizontal);
}

void CGraph::RequestReplot() {
  wholePending_ = true;
  Schedule();
}

void CGraph::RequestDataReplot() {
  Schedule();
}

void CGraph::Schedule() {
  if (pacer_) {
    pacer_->Request(this);
    return;
  }
  if (replotTimer_->isActive()) return;
  const qint64 since = sinceReplot_.isValid() ? sinceReplot_.elapsed() : kMinReplotMs;
  replotTimer_->start(static_cast<int>(std::max<qint64>(0, kMinReplotMs - since)));
}

void CGraph::ReplotNow() {
  wholePending_ = true;
  DrawPending();
}

void CGraph::DrawPending() {
  replotTimer_->stop();
  PlaceAnnotations(d_->plot->axisRect()->height());
  if (wholePending_) {
    d_->pointTicker->maxLabels = std::max(2, d_->plot->axisRect()->width() / kPixelsPerLabel);
    d_->plot->replot(QCustomPlot::rpQueuedRefresh);
  } else {
    // A whole redraw while the buffers are not yet drawn at the plot's size.
    d_->data->replot();
  }
  wholePending_ = false;
  sinceReplot_.start();
  ++replots_;
}

void CGraph::ApplyColours(bool inverted, bool paper) {
  const QColor background = inverted ? QColor(Qt::white) : background_;
  const QColor fore = Foreground(background);
  QColor grid = fore;
  grid.setAlpha(70);
  const QPen gridPen = paper ? PaperGridPen(background) : QPen(grid, 0, Qt::DotLine);
  auto* p = d_->plot;
  p->setBackground(background);
  p->axisRect()->setBackground(background);
  for (QCPAxis* axis : {p->xAxis, p->yAxis, p->xAxis2, p->yAxis2}) {
    axis->setBasePen(QPen(fore));
    axis->setTickPen(QPen(fore));
    axis->setSubTickPen(QPen(fore));
    axis->setTickLabelColor(fore);
    axis->setLabelColor(fore);
    axis->grid()->setPen(gridPen);
    axis->grid()->setSubGridVisible(false);
  }
  d_->title->setTextColor(fore);
  for (QCPItemText* item : d_->annotations) item->setColor(fore);
  // The readout stands on a box of the background's colour, so it reads on any plot colours.
  d_->readout->setColor(fore);
  d_->readout->setBrush(background);
  d_->readout->setPen(QPen(fore, 0));
  d_->tracer->setPen(QPen(fore, 1.5));
  d_->tracer->setBrush(Qt::NoBrush);
  p->legend->setBrush(background);
  p->legend->setTextColor(fore);
  p->legend->setBorderPen(QPen(fore));
  for (std::size_t i = 0; i < d_->graphs.size(); ++i) {
    QColor c = d_->colours[i];
    // A subset drawn in the background's complement stays visible on paper.
    if (inverted && c.lightness() > 230) c = Qt::black;
    d_->graphs[i]->setPen(QPen(c, 1));
    d_->graphs[i]->setBrush(Qt::NoBrush);
  }
}

void CGraph::BeginPaper(bool inverted) {
  d_->markerShown = d_->marker->visible();
  d_->readoutShown = d_->readout->visible();
  d_->maxLabels = d_->pointTicker->maxLabels;
  d_->marker->setVisible(false);
  d_->readout->setVisible(false);
  d_->tracer->setVisible(false);
  ApplyColours(inverted, true);
}

void CGraph::EndPaper() {
  ApplyColours(false);
  d_->marker->setVisible(d_->markerShown);
  d_->readout->setVisible(d_->readoutShown);
  d_->tracer->setVisible(d_->readoutShown);
  d_->pointTicker->maxLabels = d_->maxLabels;
  for (int i = 0; i < d_->plot->layerCount(); ++i) d_->plot->layer(i)->setVisible(true);
  // The drawing laid the plot out at the paper's size: lay it out for the screen again before
  // the labels are thinned to its width, and redraw.
  QCPLayoutGrid* layout = d_->plot->plotLayout();
  layout->setOuterRect(d_->plot->viewport());
  for (auto phase :
       {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
    layout->update(phase);
  ReplotNow();
}

void CGraph::Render(QPainter& painter, const QRect& rect, bool inverted) {
  BeginPaper(inverted);
  // The plot is laid out at screen size and kept as vectors in a picture; playing the picture
  // scales it by the device's resolution over the screen's, so fonts and pens keep their
  // proportions on a high-resolution printer.
  QPicture picture;
  const double deviceDpi = painter.device() ? painter.device()->logicalDpiX() : 96;
  const double deviceDpiY = painter.device() ? painter.device()->logicalDpiY() : 96;
  const double scaleX = std::max(deviceDpi / picture.logicalDpiX(), 1e-3);
  const double scaleY = std::max(deviceDpiY / picture.logicalDpiY(), 1e-3);
  const int w = std::max(1, static_cast<int>(rect.width() / scaleX));
  const int h = std::max(1, static_cast<int>(rect.height() / scaleY));
  d_->pointTicker->maxLabels = std::max(2, w / kPixelsPerLabel);
  // Estimated plot height at that size: what the axes and titles take stays as on screen.
  PlaceAnnotations(h - (d_->plot->height() - d_->plot->axisRect()->height()));
  {
    QCPPainter p(&picture);
    d_->plot->toPainter(&p, w, h);
  }
  painter.save();
  painter.setClipRect(rect);
  painter.drawPicture(rect.topLeft(), picture);
  painter.restore();
  EndPaper();
}

void CGraph::SetKeyAxis(const QString& name, double origin, double step) {
  keyName_ = name;
  keyOrigin_ = origin;
  keyStep_ = step;
}

bool CGraph::WriteCsv(QIODevice& device) const {
  QTextStream out(&device);
  out << CsvText(keyName_);
  // A single subset is named by the Y axis ("TORR"), several by their labels.
  for (auto* g : d_->graphs)
    out << "," << CsvText(d_->graphs.size() == 1 ? d_->plot->yAxis->label() : g->name());
  out << "\n";
  for (int i = 0; i < points_; ++i) {
    out << QString::number(keyOrigin_ + keyStep_ * i, 'g', 10);
    for (auto* g : d_->graphs) {
      const double v = (g->data()->constBegin() + i)->value;
      out << ",";
      if (!std::isnan(v)) out << QString::number(v, 'g', 7);
    }
    out << "\n";
  }
  out.flush();
  return out.status() == QTextStream::Ok;
}

bool CGraph::WriteSvg(QIODevice& device, int width, int height) {
  const int w = width > 0 ? width : std::max(d_->plot->width(), 640);
  const int h = height > 0 ? height : std::max(d_->plot->height(), 400);
  QCustomPlot* plot = d_->plot;
  const auto draw = [&] {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    svg.setTitle(d_->title->text());
    QCPPainter painter;
    if (!painter.begin(&svg)) return SvgParts{};
    painter.setMode(QCPPainter::pmVectorized);
    plot->toPainter(&painter, w, h);
    painter.end();
    return SplitSvg(buffer.data());
  };
  // An SVG painter does not clip: the graph is drawn twice, once without the data and once the
  // data alone, which the document itself clips to the plot area. Layerables are hidden one by
  // one, since hiding a layer hides the children of what stands on it too.
  const auto setShown = [](const QList<QCPLayerable*>& items, bool shown) {
    for (QCPLayerable* l : items) l->setVisible(shown);
  };
  QList<QCPLayerable*> traces;
  for (QCPLayerable* l : d_->data->children())
    if (l->visible()) traces.push_back(l);
  setShown(traces, false);
  const SvgParts frame = draw();
  setShown(traces, true);
  // The first drawing laid the plot out at the file's size.
  const QRect area = plot->axisRect()->rect();
  QList<QCPLayerable*> others;
  for (QCPLayerable* l : std::initializer_list<QCPLayerable*>{
           plot->xAxis, plot->yAxis, plot->xAxis2, plot->yAxis2, d_->title, plot->legend})
    if (l->visible()) others.push_back(l);
  setShown(others, false);
  plot->setBackground(QBrush(Qt::NoBrush));
  plot->axisRect()->setBackground(QBrush(Qt::NoBrush));
  const SvgParts trace = draw();
  setShown(others, true);
  if (frame.head.isEmpty() || trace.head.isEmpty()) return false;
  QByteArray out = frame.head;
  // Clip paths are SVG 1.1 (full), not the tiny profile the generator names.
  out.replace("version=\"1.2\" baseProfile=\"tiny\"", "version=\"1.1\"");
  out += frame.defs + trace.defs;
  out += QStringLiteral(
             "<clipPath id=\"plot-area\"><rect x=\"%1\" y=\"%2\" width=\"%3\" "
             "height=\"%4\"/></clipPath>\n")
             .arg(area.x())
             .arg(area.y())
             .arg(area.width())
             .arg(area.height())
             .toUtf8();
  out += "</defs>\n" + frame.body + "<g clip-path=\"url(#plot-area)\">\n" + trace.body +
         "</g>\n</svg>\n";
  return device.write(out) == out.size();
}

bool CGraph::Export(const QString& path, int width, int height, std::string* error) {
  // The screen's look comes back however the writing ends.
  struct Paper {
    CGraph* graph;
    ~Paper() { graph->EndPaper(); }
  };
  const std::string target = path.toStdString();
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "csv") {
    return platform::WriteReplacing(
        target, [this](QIODevice& out) { return WriteCsv(out); }, error);
  }
  if (suffix == "svg") {
    BeginPaper(false);
    const Paper paper{this};
    return platform::WriteReplacing(
        target, [&](QIODevice& out) { return WriteSvg(out, width, height); }, error);
  }
  QCustomPlot* plot = d_->plot;
  std::function<bool(const QString&)> save;
  if (suffix == "pdf") save = [&](const QString& p) { return plot->savePdf(p, width, height); };
  if (suffix == "png") save = [&](const QString& p) { return plot->savePng(p, width, height); };
  if (suffix == "jpg" || suffix == "jpeg")
    save = [&](const QString& p) { return plot->saveJpg(p, width, height); };
  if (suffix == "bmp") save = [&](const QString& p) { return plot->saveBmp(p, width, height); };
  if (!save) {
    if (error) *error = "cannot write " + target + ": no picture or data type has its suffix";
    return false;
  }
  BeginPaper(false);
  const Paper paper{this};
  return platform::WriteReplacingByName(target, save, error);
}

void CGraph::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  RequestReplot();
}

void CGraph::ShowContextMenu(const QPoint& at) {
  HideReadout();
  QMenu menu(this);
  for (QAction* a : MenuActions()) {
    if (a == d_->reset && !menu.isEmpty()) menu.addSeparator();
    menu.addAction(a);
  }
  menu.exec(d_->plot->mapToGlobal(at));
}

void CGraph::SaveImageWithDialogs() {
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Save image"), QString(),
                                   tr("Images (*.png *.svg *.pdf *.jpg *.bmp);;Data (*.csv)"));
  if (path.isEmpty()) return;
  QSize size(0, 0);
  if (IsRasterSuffix(QFileInfo(path).suffix())) {
    const auto chosen = AskImageSize(this, d_->plot->size());
    if (!chosen) return;
    size = *chosen;
  }
  std::string error;
  if (!Export(path, size.width(), size.height(), &error))
    MessageBox(this, error, BoxButtons::Ok, BoxIcon::Error);
}

}  // namespace ostrimo::ui::graph
