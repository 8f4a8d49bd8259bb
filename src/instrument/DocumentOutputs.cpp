#include "instrument/DocumentOutputs.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "config/ConfigurationWriter.h"
#include "config/EnumerationTexts.h"
#include "data/DataStrings.h"
#include "data/SoundPlayer.h"
#include "data/XmlDataItem.h"
#include "data/XmlStreamServer.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/GraphDisplay.h"
#include "instrument/StatusDisplay.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "trace/TraceLog.h"

namespace ostrimo::instrument {

using platform::AsMessage;

namespace {

// How long the end of a stream may take: its client gets a short time to read what is on its way.
constexpr unsigned long kStreamEndMs = 2000;

}  // namespace

DocumentOutputs::DocumentOutputs(CPelcorDoc& doc, data::SoundPlayer* sound, StatusDisplay& status,
                                 GraphDisplay& graph, QObject* log, QObject* parent)
    : QObject(parent),
      doc_(doc),
      sound_(sound),
      log_(log),
      status_(status),
      graph_(graph),
      recorder_(log) {
  recorder_.SetHeaderSource([this] {
    config::SensorConfiguration copy = doc_.configuration;
    auto& file = copy.configurationParameters.Filename;
    file = data::HeaderFileName(file, QDir::homePath().toStdString());
    return config::WriteConfigurationText(copy);
  });
  recorder_.SetStopNotice(
      [this](const std::string& why) { emit RecordingStopped(QString::fromStdString(why)); });
}

DocumentOutputs::~DocumentOutputs() {
  EndStreams();
}

void DocumentOutputs::EndStreams() {
  // Each stream closes its element and ends by itself; one that does not is ended when deleted.
  CloseStream();
  for (auto& s : streams_) s->Wait(kStreamEndMs);
  streams_.clear();
}

void DocumentOutputs::SetLog(QObject* log) {
  log_ = log;
  recorder_.SetLog(log);
}

// ---- sweep outputs ----

void DocumentOutputs::PlayTone(float value) {
  if (!sound_) return;
  const bool logAxis = doc_.configuration.plotParameters.LogYAxis == 1;
  sound_->PlayTone(data::ToneFrequency(static_cast<double>(value), toneAxis_, logAxis));
}

void DocumentOutputs::StreamChunk(const data::SampleArray& samples, std::uint32_t start,
                                  std::uint32_t count) {
  if (!stream_ || !stream_->Connected()) return;
  // A sweep that broke off without its end (a failed exchange) is closed before the next one
  // begins, so that no element holds samples of two sweeps.
  if (start == 0 && sweepStreamed_) stream_->PostEndOfSweep();
  stream_->PostData(std::make_unique<data::XmlDataItem>(
      data::XmlDataItem::FromChunk(doc_.configuration, samples, start, count)));
  sweepStreamed_ = true;
}

bool DocumentOutputs::RecordChunk(data::RecordKind kind, const data::SampleArray& samples,
                                  std::uint32_t start, std::uint32_t count) {
  if (kind == data::RecordKind::MassTable) {
    return recorder_.WriteMassTable(samples, start, count,
                                    data::MassTableTiming::From(doc_.parameterBlock, SweepStart()),
                                    doc_.ElapsedSeconds);
  }
  const auto& scan = doc_.configuration.scanParameters;
  data::MassSweepTiming timing;
  timing.sweepStart = SweepStart();
  timing.scanSpeed = scan.ScanSpeed;
  timing.samplesPerAmu = scan.SamplesPerAMU;
  timing.lowMass = scan.LowMass;
  timing.zeroPerSample =
      doc_.configuration.operatingParameters.Selections.AutoZeroId == config::kIdAutoZeroPerSample;
  return recorder_.WriteMassSweep(samples, start, count, timing);
}

void DocumentOutputs::StepRecordingIndicator() {
  status_.StepRecordingIndicator();
}

void DocumentOutputs::GraphUpdate(const data::SampleArray& samples, std::uint32_t points) {
  graph_.GraphUpdate(samples, points);
}

void DocumentOutputs::LineUpdate(std::uint32_t position) {
  graph_.LineUpdate(position);
}

void DocumentOutputs::StreamSweepEnded() {
  if (stream_) stream_->PostEndOfSweep();
  sweepStreamed_ = false;
}

void DocumentOutputs::RecordingSweepEnded() {
  recorder_.EndOfSweep();
}

void DocumentOutputs::TotalPressureUpdated(float value, const std::string& text) {
  status_.TotalPressureUpdated(value, text);
}

void DocumentOutputs::PiraniPressureUpdated(float value, const std::string& text) {
  status_.PiraniPressureUpdated(value, text);
}

data::LocalTicks DocumentOutputs::SweepStart() {
  if (doc_.SweepStartTime != sweepStartMs_) {
    sweepStartMs_ = doc_.SweepStartTime;
    sweepStartTicks_ = data::LocalTicksFromEpochMs(sweepStartMs_);
  }
  return sweepStartTicks_;
}

// ---- data recorder ----

void DocumentOutputs::ConfigureRecorder(const config::SensorConfiguration& configuration) {
  const auto& settings = configuration.logFileParameters;
  if (!settings.FileRecordingOn) recorder_.Close();
  const auto& identity = configuration.configurationParameters;
  // Relative data file names lie beside the configuration file (or in the home folder when the
  // configuration came from no file), whichever folder the program was started in.
  const std::string& file = identity.Filename;
  const std::string base =
      file.empty() ? std::string()
                   : QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
  recorder_.Configure(settings,
                      identity.Present ? identity.Serial : data::DataRecorder::kNoFileNumber, base);
}

void DocumentOutputs::RecorderHeaderNeeded() {
  recorder_.MarkHeaderNeeded();
}

void DocumentOutputs::RecorderSweepBoundary() {
  recorder_.SweepBoundary();
}

// ---- XML stream ----

void DocumentOutputs::EnsureStream(const config::SensorConfiguration& configuration) {
  const std::string& name = configuration.communicationParameters.NamedPort;
  if (stream_ ? stream_->Name() == name : name.empty()) return;
  if (!stream_ && name == busyName_) return;  // its timer tries again
  CloseStream();
  if (!name.empty()) StartStream(name);
}

void DocumentOutputs::CloseStream() {
  if (stream_) stream_->PostClose();
  stream_ = nullptr;
  sweepStreamed_ = false;
  busyName_.clear();
}

void DocumentOutputs::StopStream() {
  CloseStream();
}

void DocumentOutputs::StartStream(const std::string& name, bool quiet) {
  CloseStream();
  if (!data::ValidServicePortName(name)) {
    // Checked at every cycle: said once per name.
    if (name != refusedName_) {
      trace::Log<trace::TraceFormatError>(log_, trace::StringId{data::kIdStreamNameRefused},
                                          name.c_str());
      refusedName_ = name;
    }
    return;
  }
  refusedName_.clear();
  // A stream of the same name that is still ending holds the socket until its thread is gone.
  for (auto& s : streams_) {
    if (s->Name() == name) s->Wait(kStreamEndMs);
  }
  auto server = std::make_unique<data::XmlStreamServer>(log_);
  server->SetQuietRefusal(quiet);
  server->Start();
  server->PostOpen(name, this);
  stream_ = server.get();
  streams_.push_back(std::move(server));
}

bool DocumentOutputs::event(QEvent* e) {
  if (auto* m = AsMessage(e, platform::UWM_XML_CLOSED)) {
    OnStreamClosed(reinterpret_cast<data::XmlStreamServer*>(m->wParam), m->lParam != 0);
    return true;
  }
  return QObject::event(e);
}

void DocumentOutputs::OnStreamClosed(data::XmlStreamServer* server, bool failed) {
  auto it = std::find_if(streams_.begin(), streams_.end(),
                         [server](const auto& s) { return s.get() == server; });
  if (it == streams_.end()) return;
  const bool current = stream_ == server;
  const std::string name = server->Name();
  const bool listened = server->Listened();
  if (current) {
    stream_ = nullptr;
    sweepStreamed_ = false;
  }
  (*it)->Wait();
  streams_.erase(it);
  if (current && !listened) {
    // The socket could not be made (another window or program serves the name): a later try.
    RetryLater(name);
  } else if (current && failed) {
    // The client went away or a write failed: the next client finds a new stream at once,
    // before another window waiting for the name can take it.
    StartStream(name);
  }
  emit StreamClosed(failed);
}

void DocumentOutputs::RetryLater(const std::string& name) {
  constexpr int kFirstRetryMs = 1000, kLastRetryMs = 60000;
  if (busyName_ != name) {
    retryMs_ = kFirstRetryMs;
    trace::Log<trace::TraceError>(
        log_, platform::Format("XML stream \"%s\" is not served by this window (see above); it "
                               "tries again, at most once a minute, and stays with whoever has it",
                               name.c_str()));
  } else {
    retryMs_ = std::min(retryMs_ * 2, kLastRetryMs);
  }
  busyName_ = name;
  QTimer::singleShot(retryMs_, this, [this, name] {
    if (busyName_ != name || stream_) return;
    StartStream(name, true);
    busyName_ = name;  // until the stream is seen listening
  });
}

}  // namespace ostrimo::instrument
