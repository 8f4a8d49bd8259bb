// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/StatusPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "config/SensorConfiguration.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/Icons.h"
#include "ui/view/StatusRules.h"
#include "ui/view/StatusWidgets.h"
#include "ui/view/TipRelay.h"
#include "ui/view/graph/SensorViewIds.h"

namespace ostrimo::ui {

namespace {

constexpr int kFilamentSide = 28, kSmallSide = 20, kStreamSide = 24;
constexpr int kStreamFrames = 16;
constexpr int kRecordStop = 3004, kRecordStart = 3003;
const char* const kPictureProperty = "pictureId";

// The id of the stream picture shown for a frame: 171 to 185, then 188.
int StreamFrameId(int frame) {
  return frame < kStreamFrames - 1 ? 171 + frame : 188;
}

QLabel* SmallLabel(const QString& text, int id, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  SetId(label, id);
  return label;
}

// An activity strip in a thin sunken frame, so that its track shows while the block stands.
QWidget* Framed(ActivityIndicator* strip, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(1);
  auto* inside = new QVBoxLayout(frame);
  inside->setContentsMargins(0, 0, 0, 0);
  strip->setParent(frame);
  inside->addWidget(strip);
  frame->setFixedHeight(kActivityStripHeight + 2 * frame->frameWidth());
  return frame;
}

// A column of the strip (a control with its label or strip), kept together when the row wraps.
QVBoxLayout* Column(WrappingRow* row, QWidget* parent, int spacing) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  row->addWidget(holder);
  return column;
}

QString ButtonText(int stringId) {
  return QString::fromUtf8(platform::StringOrEmpty(stringId));
}

}  // namespace

StatusPanel::StatusPanel(Sources sources, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), tips_(new TipRelay(this)) {
  Build();
  FilamentDisplay(0, 0);
  // No reading yet; the first tick brings the configuration's texts.
  total_->SetText(TotalReadoutText({}, filamentShown_));
  pirani_->SetText(ReadoutText({}));
  SetFilamentSwitch(false);
  SetRecording(false);
  SetConnectionState(instrument::ConnectionPhase::NotConnected, "Not connected");
  // The readouts and the stream picture follow the document every second.
  connect(&tick_, &QTimer::timeout, this, [this] {
    RefreshReadouts();
    RefreshStream();
    RefreshPublishing();
  });
  tick_.start(1000);
  // While a client reads the stream its picture turns at half the caret blink interval.
  const int flash = QApplication::cursorFlashTime();
  streamAnimation_.setInterval(flash > 0 ? flash / 2 : 500);
  connect(&streamAnimation_, &QTimer::timeout, this, &StatusPanel::NextStreamFrame);
  // No stream yet; the sources are asked from the first tick on, when their owner is complete.
  ShowPicture(stream_, "stream-waiting", 186, kStreamSide);
  stream_->hide();
}

StatusPanel::~StatusPanel() = default;

void StatusPanel::Build() {
  // One row in a wide window; the controls on the right move to a second row where the window
  // is too narrow for them.
  auto* lines = new QVBoxLayout(this);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  auto* strip = new QWidget(this);
  strip->setObjectName("controls");
  lines->addWidget(strip);
  auto* row = new WrappingRow(strip, 8, 2);
  row->setContentsMargins(4, 4, 4, 2);

  // The connection line keeps one line's height whatever it says, so the graph does not jump.
  connection_ = new QLabel(this);
  SetId(connection_, kIdConnectionLine);
  connection_->setTextFormat(Qt::PlainText);
  connection_->setContentsMargins(8, 0, 8, 2);
  connection_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  connection_->setFixedHeight(connection_->fontMetrics().height() + 4);
  connection_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lines->addWidget(connection_);

  // Settings with the communication strip under it.
  auto* settingsColumn = Column(row, this, 1);
  settings_ = new QPushButton("Settings", this);
  SetId(settings_, kIdSettingsButton);
  settings_->setAutoDefault(false);
  commStrip_ = new ActivityIndicator(this);
  SetId(commStrip_, kIdCommActivity);
  settingsColumn->addWidget(settings_);
  settingsColumn->addWidget(Framed(commStrip_, this));
  connect(settings_, &QPushButton::clicked, this, &StatusPanel::SettingsClicked);

  stream_ = new QLabel(this);
  SetId(stream_, kIdStreamPicture);
  stream_->setFixedSize(kStreamSide, kStreamSide);
  // Like the filament warning below, it keeps its place while hidden.
  QSizePolicy keepPlace = stream_->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  stream_->setSizePolicy(keepPlace);
  row->addWidget(stream_);
  publish_ = new PublishIndicator(this);
  row->addWidget(publish_);

  // The two pressure readouts, each under its label.
  auto readout = [this, row](const char* title, int labelId, int readoutId) {
    auto* column = Column(row, this, 0);
    column->addWidget(SmallLabel(title, labelId, this));
    auto* r = new ScientificReadout(this);
    SetId(r, readoutId);
    column->addWidget(r);
    return r;
  };
  total_ = readout("Total Pressure", kIdTotalLabel, kIdTotalReadout);
  pirani_ = readout("Pirani Pressure", kIdPiraniLabel, kIdPiraniReadout);

  // The filament group: state picture, switch and warning.
  auto* group = new QGroupBox("Filament", this);
  SetId(group, kIdFilamentGroup);
  auto* filament = new QHBoxLayout(group);
  filament->setContentsMargins(6, 2, 6, 2);
  filamentIcon_ = new QLabel(group);
  SetId(filamentIcon_, kIdFilamentPicture);
  filamentIcon_->setFixedSize(kFilamentSide, kFilamentSide);
  on_ = new QCheckBox("ON", group);
  off_ = new QCheckBox("OFF", group);
  SetId(on_, kIdFilamentOn);
  SetId(off_, kIdFilamentOff);
  filamentWarning_ = new QLabel(group);
  SetId(filamentWarning_, kIdFilamentWarning);
  filamentWarning_->setFixedSize(kSmallSide, kSmallSide);
  // Its place stays while it is hidden, so that the strip does not shift when it comes.
  filamentWarning_->setSizePolicy(keepPlace);
  ShowPicture(filamentWarning_, "warning", 217, kSmallSide);
  filament->addWidget(filamentIcon_);
  filament->addWidget(on_);
  filament->addWidget(off_);
  filament->addWidget(filamentWarning_);
  row->addWidget(group);
  connect(on_, &QCheckBox::clicked, this, [this] {
    on_->setChecked(filamentOn_);  // the switch moves when the view has carried it out
    emit FilamentSwitchClicked(true);
  });
  connect(off_, &QCheckBox::clicked, this, [this] {
    off_->setChecked(!filamentOn_);
    emit FilamentSwitchClicked(false);
  });

  // Time until sleep; a click on the time asks for the extension.
  auto* sleepColumn = Column(row, this, 0);
  sleepLabel_ = SmallLabel("Time Until Sleep", kIdSleepLabel, this);
  sleepTime_ = SmallLabel(" -", kIdSleepTime, this);
  sleepTime_->setCursor(Qt::PointingHandCursor);
  // The texts change as the state does; the controls keep room for the longest, so that
  // nothing to their right moves.
  const QFontMetrics metrics = sleepLabel_->fontMetrics();
  sleepLabel_->setMinimumWidth(std::max(metrics.horizontalAdvance("Time Until Sleep"),
                                        metrics.horizontalAdvance("Sleep Time Remaining")));
  sleepTime_->setMinimumWidth(std::max(metrics.horizontalAdvance(" 120  seconds "),
                                       metrics.horizontalAdvance(" 999  minutes ")));
  sleepTime_->installEventFilter(this);
  sleepColumn->addWidget(sleepLabel_);
  sleepColumn->addWidget(sleepTime_);

  degas_ = new QPushButton("Start Degas", this);
  SetId(degas_, kIdDegasButton);
  degas_->setCheckable(true);
  degas_->setAutoDefault(false);
  int degasText = 0;
  for (const char* line :
       {"Start Degas", "Degas Time", "Degas Not", "Running", "120  seconds", "999  minutes"})
    degasText = std::max(degasText, degas_->fontMetrics().horizontalAdvance(line));
  degas_->setMinimumWidth(degasText + 24);
  degas_->setMinimumHeight(2 * degas_->fontMetrics().lineSpacing() + 10);
  row->addWidget(degas_);
  connect(degas_, &QPushButton::clicked, this, [this] {
    degas_->setChecked(degasRunning_);  // the button follows the controller's degas word
    emit DegasClicked();
  });

  pressure_ = new QPushButton("Pressure Info/Graph", this);
  SetId(pressure_, kIdPressureButton);
  pressure_->setAutoDefault(false);
  row->addWidget(pressure_);
  connect(pressure_, &QPushButton::clicked, this, &StatusPanel::PressurePanelClicked);

  // The record button with the recording strip under it.
  auto* recordColumn = Column(row, this, 1);
  record_ = new QPushButton(this);
  SetId(record_, kIdRecordButton);
  record_->setCheckable(true);
  record_->setAutoDefault(false);
  record_->setMinimumWidth(
      std::max(record_->fontMetrics().horizontalAdvance(ButtonText(kRecordStart)),
               record_->fontMetrics().horizontalAdvance(ButtonText(kRecordStop))) +
      24);
  recordStrip_ = new ActivityIndicator(this);
  SetId(recordStrip_, kIdRecordActivity);
  recordColumn->addWidget(record_);
  recordColumn->addWidget(Framed(recordStrip_, this));
  connect(record_, &QPushButton::clicked, this, [this] {
    record_->setChecked(recording_);  // the data recording page decides
    emit RecordClicked();
  });

  // "!" is kept hidden and disabled; it does nothing.
  auto* bang = new QPushButton("!", this);
  SetId(bang, kIdUnusedBang);
  bang->setEnabled(false);
  bang->hide();

  using Kind = TipRelay::Kind;
  tips_->Attach(filamentIcon_, 164);
  for (QWidget* w : {static_cast<QWidget*>(FindById<QLabel>(this, kIdTotalLabel)),
                     static_cast<QWidget*>(total_)}) {
    tips_->Attach(w, 331);
  }
  tips_->Attach(sleepLabel_, 332);
  tips_->Attach(sleepTime_, 339);
  tips_->Attach(settings_, 333);
  tips_->Attach(pressure_, 334);
  tips_->Attach(degas_, 340);
  tips_->Attach(filamentWarning_, 343, Kind::Warning);
}

void StatusPanel::ShowPicture(QLabel* label, const QString& name, int pictureId, int side) {
  label->setPixmap(Picture(name, QSize(side, side), devicePixelRatioF()));
  label->setProperty(kPictureProperty, pictureId);
}

// The pictures are drawn for the screen the strip shows on.
void StatusPanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!filamentPicture_.isEmpty()) {
    ShowPicture(filamentIcon_, filamentPicture_, filamentIcon_->property(kPictureProperty).toInt(),
                kFilamentSide);
    ShowPicture(filamentWarning_, "warning", 217, kSmallSide);
  }
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* e) {
  if (watched == sleepTime_ && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    emit SleepTimeClicked();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// ---- the status display ----

void StatusPanel::SetCommActivity(int state) {
  commStrip_->SetState(state);
  commState_ = state;
  ShowStaleness();
}

void StatusPanel::SetConnectionState(instrument::ConnectionPhase phase, const QString& text) {
  phase_ = phase;
  // A mark before the words tells the state at a glance; the words are in the palette's colour.
  const char* mark = phase == instrument::ConnectionPhase::Connected      ? "\u25CF "
                     : phase == instrument::ConnectionPhase::NotConnected ? "\u2716 "
                                                                          : "\u25CB ";
  connection_->setText(QString::fromUtf8(mark) + text);
  connection_->setToolTip(text);
  QPalette p = palette();
  if (phase == instrument::ConnectionPhase::NotConnected) {
    // Red that reads on light and dark windows alike.
    p.setColor(QPalette::WindowText, QColor(220, 50, 47));
  }
  connection_->setPalette(p);
  QFont f = font();
  f.setBold(phase == instrument::ConnectionPhase::NotConnected);
  connection_->setFont(f);
  ShowStaleness();
}

QString StatusPanel::ConnectionText() const {
  const QString shown = connection_->text();
  return shown.size() > 2 ? shown.mid(2) : QString();
}

QString StatusPanel::StaleNote() const {
  if (!total_->Stale()) return {};
  if (lastReading_.isNull()) return "No value read yet";
  return "Last value at " + lastReading_.toString("hh:mm:ss");
}

// The readouts are current only while a connected controller is measuring.
void StatusPanel::ShowStaleness() {
  const bool stale = commState_ != 2 || phase_ != instrument::ConnectionPhase::Connected;
  total_->SetStale(stale);
  pirani_->SetStale(stale);
  const QString note = StaleNote();
  total_->setToolTip(note);
  pirani_->setToolTip(note);
}

void StatusPanel::StepCommActivity() {
  commStrip_->Step();
}

void StatusPanel::StepRecordingIndicator() {
  recordStrip_->Step();
}

void StatusPanel::FilamentDisplay(int filamentState, std::uint32_t sleepWord) {
  const auto look = FilamentLookFor(filamentState, TestCondition(sleepWord));
  if (!look) return;
  filamentShown_ = filamentState;
  sleepWord_ = sleepWord;
  if (filamentPicture_ != look->picture) {
    filamentPicture_ = look->picture;
    ShowPicture(filamentIcon_, filamentPicture_, look->pictureId, kFilamentSide);
  }
  TipRelay::SetTipId(filamentIcon_, look->tipId);
  filamentWarning_->setVisible(look->warning);
  sleepLabel_->setText(look->asleepLabel ? "Sleep Time Remaining" : "Time Until Sleep");
  sleepTime_->setText(QString::fromStdString(look->sleepTime ? SleepTimeText(sleepWord) : " -"));
}

void StatusPanel::DegasDisplay(std::uint32_t degasWord) {
  if (degasSeen_ && degasWord == degasWord_) return;
  degasSeen_ = true;
  degasWord_ = degasWord;
  const DegasLook look = DegasLookFor(degasWord, filamentShown_);
  degasRunning_ = look.running;
  degasSeconds_ = look.secondsLeft;
  degas_->setText(QString::fromStdString(look.text));
  degas_->setChecked(look.running);
  TipRelay::SetTipId(degas_, look.tipId);
}

void StatusPanel::StatusRefreshed(const config::Outputs&) {
  ++sweeps_;
  lastReading_ = QTime::currentTime();
  ShowStaleness();
  RefreshReadouts();
}

void StatusPanel::RefreshReadouts() {
  if (!sources_.configuration) return;
  const config::Outputs& o = sources_.configuration().outputs;
  total_->SetText(TotalReadoutText(o.TotalPressureText, filamentShown_));
  pirani_->SetText(ReadoutText(o.PiraniPressureText));
  emit ReadoutsRefreshed();
}

// ---- switches ----

bool StatusPanel::SetFilamentSwitch(bool on) {
  const bool changed = on != filamentOn_;
  filamentOn_ = on;
  on_->setChecked(on);
  off_->setChecked(!on);
  return changed;
}

void StatusPanel::SetRecording(bool on) {
  recording_ = on;
  record_->setChecked(on);
  record_->setText(ButtonText(on ? kRecordStop : kRecordStart));
}

// ---- the data stream picture ----

void StatusPanel::RefreshStream() {
  const StreamState state = sources_.stream ? sources_.stream() : StreamState::None;
  if (state == streamState_ && !stream_->pixmap().isNull()) return;
  streamState_ = state;
  if (state == StreamState::Connected) {
    if (!streamAnimation_.isActive()) {
      streamFrame_ = kStreamFrames - 1;
      NextStreamFrame();
      streamAnimation_.start();
    }
    stream_->show();
    return;
  }
  streamAnimation_.stop();
  stream_->setVisible(state == StreamState::Waiting);
  ShowPicture(stream_, "stream-waiting", 186, kStreamSide);
}

// ---- publishing ----

void StatusPanel::SetPublishingSource(std::function<std::optional<PublishShown>()> source) {
  publishing_ = std::move(source);
  RefreshPublishing();
}

void StatusPanel::RefreshPublishing() {
  publish_->Show(publishing_ ? publishing_() : std::nullopt);
}

void StatusPanel::NextStreamFrame() {
  streamFrame_ = (streamFrame_ + 1) % kStreamFrames;
  const qreal dpr = devicePixelRatioF();
  QPixmap frame = Picture("stream-connected", QSize(kStreamSide, kStreamSide), dpr);
  {
    // A dot circles the picture, one sixteenth of a turn per frame.
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    const double angle = 2 * std::numbers::pi * streamFrame_ / kStreamFrames;
    const QPointF centre(kStreamSide / 2.0, kStreamSide / 2.0);
    const QPointF dot = centre + QPointF(std::sin(angle), -std::cos(angle)) * (kStreamSide * 0.42);
    painter.setPen(QPen(Qt::white, 0.8));
    painter.setBrush(QColor(46, 157, 70));
    painter.drawEllipse(dot, 2.4, 2.4);
  }
  stream_->setPixmap(frame);
  stream_->setProperty(kPictureProperty, StreamFrameId(streamFrame_));
}

}  // namespace ostrimo::ui
