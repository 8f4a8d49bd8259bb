#include "ui/view/graph/CGraph.h"

#include <qcustomplot.h>

#include <QAction>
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
  std::vector<QCPItemText*> annotations;  // the first `shown` are in use
  std::size_t shown = 0;
  bool labelled = false;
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
  // Room for the last X label, which stands half beyond the axis's end.
  d_->plot->axisRect()->setMinimumMargins(QMargins(0, 0, 16, 0));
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
  d_->plot->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(d_->plot, &QWidget::customContextMenuRequested, this, &CGraph::ShowContextMenu);
  connect(d_->plot, &QCustomPlot::mousePress, this, [this] { dragging_ = extended_; });
  connect(d_->plot, &QCustomPlot::mouseRelease, this, [this] {
    dragging_ = false;
    if (!extended_) return;
    const auto range = d_->plot->xAxis->range();
    emit WindowDragged(static_cast<int>(std::lround(range.lower + 0.5)));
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
  d_->plot->xAxis->setRange(firstKey - 0.5, firstKey + windowCount_ - 0.5);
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
    items[i]->position->setCoords(annotations[i].key, annotations[i].value);
    items[i]->setText(annotations[i].text);
  }
  d_->shown = annotations.size();
  ApplyColours(false);
}

std::vector<QString> CGraph::AnnotationTexts() const {
  std::vector<QString> texts;
  for (std::size_t i = 0; i < d_->shown; ++i) texts.push_back(d_->annotations[i]->text());
  return texts;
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

void CGraph::ApplyColours(bool inverted) {
  const QColor background = inverted ? QColor(Qt::white) : background_;
  const QColor fore = Foreground(background);
  QColor grid = fore;
  grid.setAlpha(70);
  auto* p = d_->plot;
  p->setBackground(background);
  p->axisRect()->setBackground(background);
  for (QCPAxis* axis : {p->xAxis, p->yAxis, p->xAxis2, p->yAxis2}) {
    axis->setBasePen(QPen(fore));
    axis->setTickPen(QPen(fore));
    axis->setSubTickPen(QPen(fore));
    axis->setTickLabelColor(fore);
    axis->setLabelColor(fore);
    axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
    axis->grid()->setSubGridVisible(false);
  }
  d_->title->setTextColor(fore);
  for (QCPItemText* item : d_->annotations) item->setColor(fore);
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

void CGraph::Render(QPainter& painter, const QRect& rect, bool inverted) {
  ApplyColours(inverted);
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
  {
    QCPPainter p(&picture);
    d_->plot->toPainter(&p, w, h);
  }
  painter.save();
  painter.setClipRect(rect);
  painter.drawPicture(rect.topLeft(), picture);
  painter.restore();
  ApplyColours(false);
  d_->plot->replot(QCustomPlot::rpQueuedReplot);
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
  QSvgGenerator svg;
  svg.setOutputDevice(&device);
  svg.setSize(QSize(w, h));
  svg.setViewBox(QRect(0, 0, w, h));
  svg.setTitle(d_->title->text());
  QCPPainter painter;
  if (!painter.begin(&svg)) return false;
  painter.setMode(QCPPainter::pmVectorized);
  d_->plot->toPainter(&painter, w, h);
  return painter.end() && device.pos() > 0;
}

bool CGraph::Export(const QString& path, int width, int height, std::string* error) {
  const std::string target = path.toStdString();
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "csv") {
    return platform::WriteReplacing(
        target, [this](QIODevice& out) { return WriteCsv(out); }, error);
  }
  if (suffix == "svg") {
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
  return platform::WriteReplacingByName(target, save, error);
}

void CGraph::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  RequestReplot();
}

void CGraph::ShowContextMenu(const QPoint& at) {
  if (!extended_) return;
  QMenu menu(this);
  QAction* reset = menu.addAction(tr("Reset zoom"));
  QAction* save = menu.addAction(tr("Save image..."));
  QAction* chosen = menu.exec(d_->plot->mapToGlobal(at));
  if (chosen == reset) {
    emit ResetZoomRequested();
  } else if (chosen == save) {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save image"), QString(),
                                     tr("Images (*.png *.svg *.pdf *.jpg *.bmp);;Data (*.csv)"));
    std::string error;
    if (!path.isEmpty() && !Export(path, 0, 0, &error))
      MessageBox(this, error, BoxButtons::Ok, BoxIcon::Error);
  }
}

}  // namespace ostrimo::ui::graph
