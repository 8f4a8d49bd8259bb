// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/SessionPublisher.h"

#include <QEvent>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

#include "config/ConfigStrings.h"
#include "data/MassTableMonitor.h"
#include "data/PointsPerSweep.h"
#include "data/SampleConversion.h"
#include "data/ScanMode.h"
#include "instrument/CPelcorDoc.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/Version.h"
#include "publish/SpectrumAssembler.h"

namespace ostrimo::instrument {

using publish::AlarmState;
using publish::InstrumentState;

namespace {

// Turns the calls, notices and converted chunks of one sensor's measurement into MQTT messages. On
// the GUI thread a call is first handed on to the window, then becomes a status, an event,
// pressures or meta. State and serial number are remembered before the start too, so that
// StartWhenNamed can send them. On the chunk worker the Feed gathers points into spectra or mass
// table passes, working from the SweepFacts that SweepBeginning copied rather than from the
// document, so Begin has to run before its sweep's chunks. Once a start was tried, only another
// Configure allows a new one.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// Events kept while the publisher waits for the instrument's name.
constexpr std::size_t kEarlyEvents = 100;

// The unit of converted values, as a spectrum names it.
std::string UnitOf(const config::SensorConfiguration& c) {
  switch (c.operatingParameters.Selections.PressureUnitsId) {
    case config::kIdUnitsTorr:
      return "Torr";
    case config::kIdUnitsPascal:
      return "Pa";
    case config::kIdUnitsIonCurrent:
      return "A";
    default:
      return c.operatingParameters.PressureUnits;
  }
}

// A value in the configured units in pascal; not a number where the units are no pressure.
double InPascal(double value, int unitsId) {
  // Ion current falls through to not a number, so a current in ampere is not sent out as if it
  // were a pressure.
  if (unitsId == config::kIdUnitsTorr) return value * data::kTorrToPascal;
  if (unitsId == config::kIdUnitsPascal) return value;
  return kNoValue;
}

// A limit of 0 (the default) is not set.
AlarmState AlarmOf(double v, const config::MassTableRow& row) {
  // The order decides: high before low, and alarm before warning on each side, so the graver state
  // wins. With HighWarning 5e-7 and HighAlarm 1e-6, a value of 6e-7 fails the first test and gives
  // HighWarning; 1e-6 itself already gives HighAlarm, as the limits are inclusive. A value that is
  // not a number fails all four comparisons and counts as Ok.
  if (row.HighAlarm > 0 && v >= row.HighAlarm) return AlarmState::HighAlarm;
  if (row.HighWarning > 0 && v >= row.HighWarning) return AlarmState::HighWarning;
  if (row.LowAlarm > 0 && v <= row.LowAlarm) return AlarmState::LowAlarm;
  if (row.LowWarning > 0 && v <= row.LowWarning) return AlarmState::LowWarning;
  return AlarmState::Ok;
}

}  // namespace

// What the chunk worker needs to know of a sweep, taken on the GUI thread at its first chunk.
struct SweepFacts {
  std::shared_ptr<publish::MqttPublisher> publisher;  // null: not publishing
  std::uint64_t sweep = 0;
  bool massTable = false;
  std::int64_t timeMs = 0;
  double firstMass = 0, step = 1;
  std::string unit;
  std::uint32_t points = 0;
  std::vector<config::MassTableRow> rows;  // the enabled rows, in table order
};

// Runs on the chunk worker: complete sweeps become spectra, complete passes mass table values.
class SessionPublisher::Feed final : public data::ChunkConsumer {
 public:
  void Begin(SweepFacts facts) {
    facts_ = std::move(facts);
    filled_ = 0;
    pass_.assign(facts_.rows.size(), 0.0);
    if (!facts_.publisher) {
      // The assembler goes before the publisher it was built on, since assemblerFor_ may be the
      // last owner keeping that publisher alive.
      assembler_.reset();
      assemblerFor_.reset();
      return;
    }
    // The assembler is kept from sweep to sweep and rebuilt only for another publisher. The old
    // one is destroyed by the assignment while assemblerFor_ still holds its publisher, so these
    // two lines must stay in this order. Clearing alarms_ makes the new publisher hear of each
    // channel that is not Ok at its first pass.
    if (!assembler_ || assemblerFor_ != facts_.publisher) {
      assembler_ = std::make_unique<publish::SpectrumAssembler>(*facts_.publisher);
      assemblerFor_ = facts_.publisher;
      alarms_.clear();
    }
    if (!facts_.massTable) {
      assembler_->BeginSweep(facts_.timeMs, facts_.firstMass, facts_.step, facts_.unit,
                             facts_.points);
    }
  }

  void OnChunk(const data::ChunkPtr& chunk) override {
    const data::Chunk& c = *chunk;
    // After OnSweepEnded or OnStop the publisher is null, so late chunks are dropped here until
    // the next Begin; chunks with another sweep number are dropped too.
    if (!facts_.publisher || c.sweep != facts_.sweep) return;
    if (facts_.massTable) {
      if (c.kind == data::RecordKind::MassTable) TablePart(c.start, c.values);
      return;
    }
    if (c.kind != data::RecordKind::MassSweep) return;
    assembler_->Chunk(c.start, c.values);
    filled_ += c.values.size();
  }

  // A sweep is published only when every point came: one broken off has no spectrum.
  void OnSweepEnded() override {
    if (!facts_.publisher) return;
    if (facts_.massTable) {
      // filled_ grows by the row count for each whole pass, so a value above 0 also proves that
      // rows is not empty and the division is sound. With 3 rows and filled_ at 12 the event tells
      // 4 passes; a pass broken off is not counted.
      if (filled_ > 0) {
        facts_.publisher->PublishEvent(
            "sweep-end", {{"sweep", static_cast<qint64>(facts_.sweep)},
                          {"passes", static_cast<qint64>(filled_ / facts_.rows.size())}});
      }
    } else if (filled_ >= facts_.points && facts_.points > 0) {
      assembler_->EndSweep();
    }
    // Gives up this sweep's share of the publisher; the assembler and the alarm states stay for
    // the next sweep.
    facts_.publisher.reset();
  }

  void OnStop() override {
    facts_.publisher.reset();
    assembler_.reset();
    assemblerFor_.reset();
  }

 private:
  // Element j holds pass j / R of enabled row j mod R; a pass is published when its last row came.
  void TablePart(std::uint32_t start, std::span<const float> values) {
    const std::size_t rows = facts_.rows.size();
    if (rows == 0) return;
    for (std::size_t k = 0; k < values.size(); ++k) {
      const std::size_t row = (start + k) % rows;
      pass_[row] = values[k];
      if (row + 1 < rows) continue;
      PublishPass();
      filled_ += rows;
    }
  }

  void PublishPass() {
    std::vector<publish::MassTableValue> out(pass_.size());
    // New channels start as Ok, so a channel that is Ok from the beginning raises no event. States
    // already there are kept over passes and sweeps.
    alarms_.resize(pass_.size(), AlarmState::Ok);
    for (std::size_t i = 0; i < pass_.size(); ++i) {
      out[i] = {pass_[i], AlarmOf(pass_[i], facts_.rows[i])};
      // Only a change of state is an event: the passes Ok, HighWarning, HighWarning, Ok give two
      // events, one on entering the warning and one on leaving it.
      if (out[i].alarm == alarms_[i]) continue;
      alarms_[i] = out[i].alarm;
      facts_.publisher->PublishEvent(
          "alarm", {{"channel", static_cast<qint64>(i + 1)},
                    {"mass", facts_.rows[i].Mass},
                    {"description", QString::fromStdString(facts_.rows[i].Description)},
                    {"state", publish::AlarmText(out[i].alarm)},
                    {"value", pass_[i]}});
    }
    facts_.publisher->PublishMassTablePass(out);
  }

  SweepFacts facts_;
  std::unique_ptr<publish::SpectrumAssembler> assembler_;
  std::shared_ptr<publish::MqttPublisher> assemblerFor_;  // kept alive for the assembler
  // Counts points in a mass sweep, but whole passes times rows in mass table mode.
  std::size_t filled_ = 0;
  std::vector<double> pass_;
  std::vector<AlarmState> alarms_;  // each channel's state at the last pass
};

SessionPublisher::SessionPublisher(CPelcorDoc& doc, StatusDisplay& status,
                                   InstrumentNotices& notices)
    : doc_(doc), status_(status), notices_(notices), feed_(std::make_unique<Feed>()) {}

SessionPublisher::~SessionPublisher() {
  Stop();
}

void SessionPublisher::SetLog(QObject* log) {
  log_ = log;
}

void SessionPublisher::Configure(std::optional<publish::PublishSettings> settings,
                                 const publish::PublisherOptions& options) {
  // The old publisher is stopped while it is still held. The serial number and state_ are kept, so
  // if the controller is already known the new publisher starts within this call and reports the
  // present state.
  Stop();
  publisher_.reset();
  early_.clear();
  tried_ = false;
  settings_ = std::move(settings);
  options_ = options;
  if (!settings_) return;
  publisher_ = std::make_shared<publish::MqttPublisher>(log_);
  StartWhenNamed();
}

void SessionPublisher::Stop() {
  if (publisher_) publisher_->Stop();
  // tried_ is left as it is, so a publisher that was started once does not start again on the next
  // ModelInfo.
  started_ = false;
}

data::ChunkConsumer& SessionPublisher::Consumer() {
  return *feed_;
}

std::function<void()> SessionPublisher::SweepBeginning(std::uint64_t sweep) {
  SweepFacts facts;
  facts.sweep = sweep;
  // Without a started publisher the facts carry a null one and Begin lets the whole sweep pass
  // unpublished, even if the publisher starts while it runs.
  if (started_) {
    const auto& c = doc_.configuration;
    facts.publisher = publisher_;
    facts.massTable = data::IsMassTableMode(c.operatingParameters.Selections.ModeCode);
    facts.timeMs = doc_.SweepStartTime;
    // Point i lies at LowMass + (i - c) / perAmu, as the data file's lines place it.
    const int perAmu = std::max(1, c.scanParameters.SamplesPerAMU);
    // The halving is an integer division. With LowMass 1 and 10 samples per AMU, c is 9 / 2 = 4
    // and the first point lies at 1 - 4 / 10 = 0.6, so that point 4 falls on mass 1.0. The lower
    // bound of 1 above keeps a zero setting from dividing by zero.
    facts.firstMass = c.scanParameters.LowMass - static_cast<double>((perAmu - 1) / 2) / perAmu;
    facts.step = 1.0 / perAmu;
    facts.unit = UnitOf(c);
    facts.points = data::PointsPerSweep(c);
    if (facts.massTable) {
      for (const auto& row : c.massTableParameters.Rows) {
        // Only enabled rows are copied, in table order, because the chunk's elements are assigned
        // to rows by their position among these.
        if (row.Enabled) facts.rows.push_back(row);
      }
    }
  }
  return
      [feed = feed_.get(), facts = std::move(facts)]() mutable { feed->Begin(std::move(facts)); };
}

void SessionPublisher::StartWhenNamed() {
  if (started_ || tried_ || !publisher_ || !settings_) return;
  if (settings_->instrument.empty() && serialNumber_ < 0) return;  // the controller names it
  // Settings that cannot be used are said once (by the publisher, in the log); the instrument
  // measures on without publishing.
  tried_ = true;
  std::string error;
  // When the settings name the instrument, the controller may not have told its serial number yet;
  // the -1 is then passed as 0.
  started_ = publisher_->Start(*settings_, std::max(serialNumber_, 0), &error, options_);
  if (!started_) {
    early_.clear();
    return;
  }
  // Status and meta go out before the stored events, which follow in the order they came.
  publisher_->PublishStatus(state_);
  PublishMeta();
  for (const auto& [kind, fields] : early_) publisher_->PublishEvent(kind, fields);
  early_.clear();
}

void SessionPublisher::SetState(InstrumentState state) {
  // Remembered even while nothing is published, because StartWhenNamed sends it as the first
  // status.
  state_ = state;
  if (started_) publisher_->PublishStatus(state);
}

void SessionPublisher::Event(const std::string& kind, const QJsonObject& fields) {
  if (started_) {
    // Events are held only between Configure and the first start attempt. When the store is full
    // the later ones are dropped and the earliest kept.
    publisher_->PublishEvent(kind, fields);
  } else if (publisher_ && !tried_ && early_.size() < kEarlyEvents) {
    // Waiting for the controller's serial number: the download and the connection come first.
    early_.emplace_back(kind, fields);
  }
}

void SessionPublisher::PublishMeta() {
  if (!started_) return;
  const auto& c = doc_.configuration;
  publish::Meta m;
  m.serialNumber = std::max(serialNumber_, 0);
  m.model = std::to_string(model_);
  m.firmware = firmware_.empty() ? "embedded image" : firmware_;
  m.programVersion = platform::kProgramVersion;
  m.mode = c.operatingParameters.Mode;
  m.lowMass = c.scanParameters.LowMass;
  m.highMass = c.scanParameters.HighMass;
  m.pointsPerAmu = c.scanParameters.SamplesPerAMU;
  m.detector =
      c.operatingParameters.EnableElectronMultiplier ? "electron multiplier" : "Faraday cup";
  m.units = UnitOf(c);
  const std::string& file = c.configurationParameters.Filename;
  m.configurationFile =
      file.empty() ? file
                   : QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
  if (!file.empty()) m.configurationSha256 = publish::FileSha256(m.configurationFile);
  // Numbers the enabled rows from 1, the same count the alarm events use for their channel, so the
  // two can be matched.
  int n = 0;
  for (const auto& row : c.massTableParameters.Rows) {
    if (row.Enabled) m.channels.push_back({++n, static_cast<double>(row.Mass), row.Description});
  }
  publisher_->PublishMeta(m);
}

// ---- status display ----

void SessionPublisher::SetCommActivity(int state) {
  status_.SetCommActivity(state);
  if (state == 2) SetState(InstrumentState::Scanning);
  // Going idle does not hide an error: Error stays until a measurement or a new connection
  // replaces it.
  if (state == 0 && state_ != InstrumentState::Error) SetState(InstrumentState::Stopped);
}

void SessionPublisher::FilamentDisplay(int filamentState, std::uint32_t sleepWord) {
  status_.FilamentDisplay(filamentState, sleepWord);
  if (filamentState == filament_) return;
  // The first state seen is only stored, since -1 means none is known yet; events tell of changes
  // after it.
  if (filament_ >= 0) Event("filament", {{"state", filamentState}});
  filament_ = filamentState;
}

void SessionPublisher::StatusRefreshed(const config::Outputs& outputs) {
  status_.StatusRefreshed(outputs);
  if (!started_) return;
  const int units = doc_.configuration.operatingParameters.Selections.PressureUnitsId;
  // The total pressure comes in the configured units and the Pirani pressure in Torr whatever the
  // units are, hence the two conversions.
  publisher_->PublishPressures(InPascal(outputs.TotalPressureOut, units),
                               outputs.PiraniPressureTorr * data::kTorrToPascal);
}

// ---- notices ----

void SessionPublisher::ShowMessage(const std::string& text) {
  notices_.ShowMessage(text);
  SetState(InstrumentState::Error);
  Event("error", {{"text", QString::fromStdString(text)}});
}

void SessionPublisher::SetCommunicationsError(const std::string& text) {
  notices_.SetCommunicationsError(text);
  if (!text.empty()) Event("error", {{"text", QString::fromStdString(text)}});
}

void SessionPublisher::ModelInfo(std::uint32_t serialAndModel) {
  notices_.ModelInfo(serialAndModel);
  // The high 16 bits are the serial number, the low 16 the model: 0x04D20064 gives serial 1234 and
  // model 100. Both must be stored before StartWhenNamed, which tests the serial number and passes
  // it to the publisher.
  serialNumber_ = static_cast<int>((serialAndModel >> 16) & 0xFFFFu);
  model_ = static_cast<int>(serialAndModel & 0xFFFFu);
  StartWhenNamed();
  // Needed for a publisher that already runs because its settings name the instrument: its earlier
  // meta had 0 for the serial number.
  PublishMeta();
}

void SessionPublisher::RefreshControls() {
  notices_.RefreshControls();
  PublishMeta();
}

void SessionPublisher::ConnectionResult(unsigned rc, bool measuring) {
  notices_.ConnectionResult(rc, measuring);
  Event("connection", {{"code", static_cast<qint64>(rc)}, {"measuring", measuring}});
  if (measuring) {
    SetState(InstrumentState::Scanning);
    PublishMeta();
  } else {
    SetState(InstrumentState::Error);
  }
}

void SessionPublisher::ConnectionState(ConnectionPhase phase, const std::string& text) {
  notices_.ConnectionState(phase, text);
  // A text with a colon is not counted as a new connection. The count runs over the life of this
  // object: the first match raises no event, the second and later ones raise "restart".
  if (phase == ConnectionPhase::Connecting && text.find(':') == std::string::npos) {
    // A new connection: the first one of a run, or a restart.
    if (connections_++ > 0) Event("restart", {{"text", QString::fromStdString(text)}});
    if (state_ == InstrumentState::Error) SetState(InstrumentState::Online);
  } else if (phase == ConnectionPhase::NotConnected) {
    SetState(InstrumentState::Error);
    Event("error", {{"text", QString::fromStdString(text)}});
  }
}

// ---- download progress ----

void SessionPublisher::WatchProgress(QObject* progress) {
  if (progress) progress->installEventFilter(this);
  // Forgets the last reported percentage, so the first position of this download is reported
  // whatever it is.
  progressShown_ = -1;
}

bool SessionPublisher::eventFilter(QObject* watched, QEvent* e) {
  using namespace platform;
  if (auto* m = AsMessage(e, UWM_PROGRESS_RANGE)) {
    progressLow_ = static_cast<long>(m->wParam);
    progressHigh_ = static_cast<long>(m->lParam);
    progressShown_ = -1;
  } else if (auto* p = AsMessage(e, UWM_PROGRESS_POS)) {
    const long span = progressHigh_ - progressLow_;
    const long at = static_cast<long>(p->wParam) - progressLow_;
    // With a range of 0 to 200, position 50 gives 25 percent. An empty or reversed range gives 0,
    // and positions outside the range are held to 0 or 100.
    const int percent = span > 0 ? static_cast<int>(std::clamp(at * 100 / span, 0L, 100L)) : 0;
    // A tenth at a time is enough for a dashboard.
    if (progressShown_ < 0 || percent / 10 != progressShown_ / 10) {
      progressShown_ = percent;
      Event("download", {{"percent", percent}});
    }
  }
  // The event is only observed here; the progress window still receives it.
  return QObject::eventFilter(watched, e);
}

}  // namespace ostrimo::instrument
