// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/plant/PlantDetails.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>

#include "ui/plant/PlantTableModel.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/ZoomModel.h"

namespace ostrimo::ui::plant {

using publish::PlantInstrument;

namespace {

// Builds a window of graphs, a description and an event list for one instrument of the plant
// model. The constructor makes the widgets, connects them and ends with Refresh, which looks the
// instrument up anew and hands it to the four Show methods. The two graph methods set up their
// curves again when the shape of the data changes, and otherwise just replace the values. They
// share one zoom flag per graph with the constructor's handlers: while it is set, new values leave
// the window and the scale as the user put them.
constexpr int kTrendPoints = publish::SecondsHistory::kSeconds;
// Histories and spectra mark missing values as not finite; WithGaps turns those into this number
// just before they reach a graph.
constexpr float kGap = 99999.f;  // the graph's "no value"

// Takes the vector by value, so the instrument's own spectrum, passed in by const reference, keeps
// its original values while the copy gets the gap number.
std::vector<float> WithGaps(std::vector<float> values) {
  for (float& v : values) {
    if (!std::isfinite(v)) v = kGap;
  }
  return values;
}

// Picked by the channel's position in the list, not by its number, and reused from the start when
// the list is longer than the palette.
const QColor kChannelColours[] = {QColor(0xff, 0x8c, 0x1a), QColor(0x4c, 0xc9, 0xf0),
                                  QColor(0xf0, 0x4c, 0xa0), QColor(0xc0, 0xe0, 0x40),
                                  QColor(0xb0, 0x90, 0xff), QColor(0x40, 0xe0, 0xb0)};

}  // namespace

PlantDetails::PlantDetails(const publish::PlantModel& plant, int instrument, QWidget* parent)
    : QWidget(parent, Qt::Window), plant_(plant), instrument_(instrument) {
  // Closing destroys the window, so whoever keeps a pointer to it needs one that notices, as the
  // QPointer in PlantWindow does.
  setAttribute(Qt::WA_DeleteOnClose);
  heading_ = new QLabel(this);
  heading_->setTextFormat(Qt::PlainText);
  logarithmic_ = new QCheckBox("&Logarithmic", this);
  // Checked before the signal is connected: SetLogarithmic uses both graphs, which don't exist yet
  // at this point.
  logarithmic_->setChecked(true);
  connect(logarithmic_, &QCheckBox::toggled, this, &PlantDetails::SetLogarithmic);
  auto* top = new QHBoxLayout;
  top->addWidget(heading_, 1);
  top->addWidget(logarithmic_);

  spectrum_ = new graph::CGraph(this);
  spectrum_->setObjectName("plantSpectrum");
  spectrum_->SetTitle("Latest spectrum");
  trend_ = new graph::CGraph(this);
  trend_->setObjectName("plantTrend");
  trend_->SetTitle("The last hour");
  trend_->SetAxisTitles("Seconds", "Value");
  for (graph::CGraph* g : {spectrum_, trend_}) {
    g->SetExtended(true);
    g->SetLegendVisible(g == trend_);
    g->SetMenuItems(graph::CGraph::kAutoscale);
    g->setMinimumHeight(180);
    connect(g, &graph::CGraph::AutoscaleRequested, this, [this, g] { Autoscale(g); });
    // Once the user has moved a graph's window, refreshes keep it. The flag falls again on a zoom
    // reset, or when the spectrum's length or the set of trend channels changes.
    connect(g, &graph::CGraph::WindowMoved, this,
            [this, g] { (g == spectrum_ ? spectrumZoomed_ : trendZoomed_) = true; });
    connect(g, &graph::CGraph::ResetZoomRequested, this, [this, g] {
      (g == spectrum_ ? spectrumZoomed_ : trendZoomed_) = false;
      // The spectrum counts its points from 0, the trend from -(kTrendPoints - 1) so that its last
      // point is second 0. The start given here must match the one each graph is set up with in
      // ShowSpectrum and ShowTrend.
      g->SetWindow(g == spectrum_ ? 0 : -(kTrendPoints - 1), g->PointCount());
      Autoscale(g);
    });
  }
  meta_ = new QPlainTextEdit(this);
  meta_->setReadOnly(true);
  meta_->setObjectName("plantMeta");
  events_ = new QListWidget(this);
  events_->setObjectName("plantEvents");

  auto* graphs = new QSplitter(Qt::Vertical, this);
  graphs->addWidget(spectrum_);
  graphs->addWidget(trend_);
  auto* side = new QSplitter(Qt::Vertical, this);
  auto* metaBox = new QWidget(side);
  auto* metaLayout = new QVBoxLayout(metaBox);
  metaLayout->setContentsMargins(0, 0, 0, 0);
  metaLayout->addWidget(new QLabel("Description", metaBox));
  metaLayout->addWidget(meta_);
  auto* eventBox = new QWidget(side);
  auto* eventLayout = new QVBoxLayout(eventBox);
  eventLayout->setContentsMargins(0, 0, 0, 0);
  eventLayout->addWidget(new QLabel("Latest events", eventBox));
  eventLayout->addWidget(events_);
  side->addWidget(metaBox);
  side->addWidget(eventBox);
  auto* body = new QSplitter(Qt::Horizontal, this);
  body->addWidget(graphs);
  body->addWidget(side);
  body->setStretchFactor(0, 3);
  body->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(body, 1);
  resize(1100, 720);
  // Comes last because it fills widgets that must all exist by now.
  Refresh();
}

// Serves both the check box and callers from code. Setting the box from code emits toggled and
// enters here a second time; that inner call finds the box already right, so it goes no deeper.
void PlantDetails::SetLogarithmic(bool on) {
  logarithmic_->setChecked(on);
  for (graph::CGraph* g : {spectrum_, trend_}) {
    g->SetLogarithmic(on);
    Autoscale(g);
  }
}

void PlantDetails::Refresh() {
  // An index the plant doesn't hold leaves the window as it is.
  if (instrument_ < 0 || instrument_ >= plant_.Size()) return;
  const PlantInstrument& i = plant_.At(instrument_);
  setWindowTitle(QString("Ostrimo - %1/%2")
                     .arg(QString::fromStdString(i.site), QString::fromStdString(i.name)));
  heading_->setText(QString("%1 / %2   %3%4")
                        .arg(QString::fromStdString(i.site), QString::fromStdString(i.Title()),
                             StateText(i, QDateTime::currentMSecsSinceEpoch()),
                             i.attention
                                 ? "   needs attention: " + QString::fromStdString(i.attentionText)
                                 : QString()));
  ShowSpectrum(i);
  ShowTrend(i);
  ShowMeta(i);
  ShowEvents(i);
}

// Joins the ranges of the graph's curves into one: curves of 2 to 5 and 3 to 9 give 2 to 9. It
// looks at the full length of each curve, not at the zoomed part. A curve without a range is
// passed over, and if none has one the old scale stays.
void PlantDetails::Autoscale(graph::CGraph* g) {
  std::optional<graph::YRange> range;
  for (int s = 0; s < g->SubsetCount(); ++s) {
    const auto r = graph::AutoscaleRange(g->Values(s), 0, g->PointCount(), g->Logarithmic());
    if (!r) continue;
    range = range
                ? graph::YRange{std::min(range->lower, r->lower), std::max(range->upper, r->upper)}
                : *r;
  }
  if (range) g->SetYRange(range->lower, range->upper);
  g->RequestReplot();
}

void PlantDetails::ShowSpectrum(const PlantInstrument& i) {
  if (!i.hasSpectrum) return;
  const auto& s = i.spectrum;
  // A sweep of another length needs new curve storage and makes the old zoom meaningless, so both
  // start afresh. The size begins at 0, so the first spectrum with points passes through here too.
  if (s.values.size() != spectrumPoints_) {
    spectrumPoints_ = s.values.size();
    const int n = static_cast<int>(spectrumPoints_);
    spectrum_->SetSubsets({{"Spectrum", QColor(0x7c, 0xe0, 0x6a)}}, n, graph::CGraph::Style::Line);
    spectrum_->SetLogarithmic(logarithmic_->isChecked());
    spectrumZoomed_ = false;
  }
  spectrum_->SetAxisTitles("Mass (amu)", QString::fromStdString(s.unit));
  spectrum_->SetKeyAxis("Mass", s.firstMass, s.step);
  // A label on every tenth mass (fewer when the sweep spans more).
  std::vector<graph::PointLabel> labels;
  // Mass of the last point: 1001 points from mass 1 in steps of 0.1 end at 1 + 0.1 * 1000 = 101.
  const double last = s.firstMass + s.step * (static_cast<double>(s.values.size()) - 1);
  const double every = last - s.firstMass > 200 ? 50 : 10;
  // Starts at the first multiple of the spacing that isn't below the first mass. With a sweep from
  // 1 to 101 the spacing is 10 and the labels run from 10 to 100; the one for 10 sits at point (10
  // - 1) / 0.1 = 90. Rounding picks the nearest point when a mass falls between two.
  for (double m = std::ceil(s.firstMass / every) * every; m <= last; m += every) {
    labels.push_back({static_cast<int>(std::lround((m - s.firstMass) / s.step)),
                      std::to_string(static_cast<long>(m))});
  }
  spectrum_->SetPointLabels(labels);
  const auto values = WithGaps(s.values);
  spectrum_->SetValues(0, values.data(), values.size());
  if (!spectrumZoomed_) {
    spectrum_->SetWindow(0, static_cast<int>(values.size()));
    Autoscale(spectrum_);
  }
  spectrum_->RequestReplot();
}

void PlantDetails::ShowTrend(const PlantInstrument& i) {
  std::vector<int> channels;
  for (const auto& [n, c] : i.channels) channels.push_back(n);
  // The curves are set up again when the list of channels differs. The second test is for an
  // instrument without channels: its empty list equals the initial one, yet the graph still needs
  // its total pressure curve.
  if (channels != trendChannels_ || trend_->SubsetCount() == 0) {
    trendChannels_ = channels;
    std::vector<graph::CGraph::Subset> subsets{{"Total pressure (Pa)", QColor(0x4c, 0x9a, 0xff)}};
    for (std::size_t k = 0; k < channels.size(); ++k) {
      QString label = QString("Channel %1").arg(channels[k]);
      for (const auto& m : i.meta.channels) {
        if (m.number == channels[k])
          label += QString(" (%1 %2)").arg(m.mass).arg(QString::fromStdString(m.description));
      }
      subsets.push_back({label, kChannelColours[k % std::size(kChannelColours)]});
    }
    trend_->SetSubsets(subsets, kTrendPoints, graph::CGraph::Style::Line, -(kTrendPoints - 1));
    trend_->SetKeyAxis("Seconds", -(kTrendPoints - 1), 1);
    trend_->SetLogarithmic(logarithmic_->isChecked());
    trendZoomed_ = false;
  }
  // Read once and used for each history, so that the curves end at the same second and stay
  // aligned.
  const std::int64_t second = QDateTime::currentMSecsSinceEpoch() / 1000;
  auto show = [&](int subset, const publish::SecondsHistory& h) {
    const auto values = WithGaps(h.Last(second, kTrendPoints));
    trend_->SetValues(subset, values.data(), values.size());
  };
  show(0, i.totalHistory);
  // Curve 0 is the total pressure, so channel k of the list is curve k + 1, the order in which the
  // subsets were added above.
  for (std::size_t k = 0; k < channels.size(); ++k)
    show(static_cast<int>(k) + 1, i.channels.at(channels[k]).history);
  if (!trendZoomed_) {
    trend_->SetWindow(-(kTrendPoints - 1), kTrendPoints);
    Autoscale(trend_);
  }
  trend_->RequestReplot();
}

void PlantDetails::ShowMeta(const PlantInstrument& i) {
  if (!i.hasMeta) {
    meta_->setPlainText("No description published yet.");
    return;
  }
  const auto& m = i.meta;
  QString text;
  auto line = [&text](const char* key, const QString& value) {
    text += QString("%1: %2\n").arg(key, value);
  };
  auto q = [](const std::string& s) { return QString::fromStdString(s); };
  line("Serial", QString::number(m.serialNumber));
  line("Model", q(m.model));
  line("Firmware", q(m.firmware));
  line("Program", q(m.programVersion));
  line("Mode", q(m.mode));
  line("Mass range",
       QString("%1 to %2, %3 points per amu").arg(m.lowMass).arg(m.highMass).arg(m.pointsPerAmu));
  line("Detector", q(m.detector));
  line("Units", q(m.units));
  line("Configuration", q(m.configurationFile));
  line("SHA-256", q(m.configurationSha256));
  for (const auto& c : m.channels) {
    line("Channel", QString("%1: mass %2 %3").arg(c.number).arg(c.mass).arg(q(c.description)));
  }
  // Refresh runs each second, and setting the text would reset the reader's scroll position and
  // selection, so an unchanged text is left alone.
  if (meta_->toPlainText() != text) meta_->setPlainText(text);
}

void PlantDetails::ShowEvents(const PlantInstrument& i) {
  // The list shows the newest event first, so item 0 is compared with the back of the instrument's
  // events. Equal count and equal time of the newest leave the list, its selection and its
  // scrolling untouched. The test for no events must come before the one that reads item 0 and
  // back(), as neither exists then.
  if (events_->count() == static_cast<int>(i.events.size()) &&
      (i.events.empty() ||
       events_->item(0)->data(Qt::UserRole).toLongLong() == i.events.back().receivedMs))
    return;
  events_->clear();
  for (auto it = i.events.rbegin(); it != i.events.rend(); ++it) {
    auto* item =
        new QListWidgetItem(QDateTime::fromMSecsSinceEpoch(it->receivedMs).toString("HH:mm:ss  ") +
                            QString::fromStdString(it->kind) + "  " + QString::fromUtf8(it->json));
    // Keeps the full milliseconds for the comparison at the top; the visible text has just
    // seconds.
    item->setData(Qt::UserRole, static_cast<qlonglong>(it->receivedMs));
    events_->addItem(item);
  }
}

}  // namespace ostrimo::ui::plant
