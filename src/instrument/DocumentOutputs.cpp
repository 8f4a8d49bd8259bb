// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/DocumentOutputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "config/ConfigurationWriter.h"
#include "config/EnumerationTexts.h"
#include "data/ChunkWorker.h"
#include "data/DataStrings.h"
#include "data/SoundPlayer.h"
#include "data/XmlDataItem.h"
#include "data/XmlStreamServer.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/GraphDisplay.h"
#include "instrument/SessionPublisher.h"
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

// Feeds the document's recorder on the chunk worker thread.
class DocumentOutputs::RecordingConsumer : public data::ChunkConsumer {
 public:
  explicit RecordingConsumer(DocumentOutputs& owner) : owner_(owner) {}

  void OnChunk(const data::ChunkPtr& chunk) override {
    const data::Chunk& c = *chunk;
    if (!c.record) return;
    const auto count = static_cast<std::uint32_t>(c.values.size());
    bool handled = false;
    if (c.kind == data::RecordKind::MassTable) {
      double elapsed = c.elapsedBefore;
      handled =
          owner_.recorder_.WriteMassTable(c.values.data(), c.start, count, c.massTable, elapsed);
    } else {
      handled = owner_.recorder_.WriteMassSweep(c.values.data(), c.start, count, c.massSweep);
    }
    if (handled && c.recordingOn) {
      QMetaObject::invokeMethod(
          &owner_, [o = &owner_] { o->status_.StepRecordingIndicator(); }, Qt::QueuedConnection);
    }
  }
  void OnSweepEnded() override { owner_.recorder_.EndOfSweep(); }
  void OnStop() override { owner_.recorder_.Close(); }

 private:
  DocumentOutputs& owner_;
};

// Feeds the current XML stream on the chunk worker thread, so that its items, sweep ends and
// close requests reach the stream thread in the order of the chunks.
class DocumentOutputs::StreamConsumer : public data::ChunkConsumer {
 public:
  void SetServer(std::shared_ptr<data::XmlStreamServer> server) {
    server_ = std::move(server);
    sweepStreamed_ = false;
  }
  // Closes the open element and ends the stream.
  void Close() {
    if (server_) server_->PostClose();
    SetServer(nullptr);
  }

  void OnChunk(const data::ChunkPtr& chunk) override {
    const data::Chunk& c = *chunk;
    if (!c.stream || !server_ || !server_->Connected()) return;
    // A sweep that broke off without its end (a failed exchange) is closed before the next one
    // begins, so that no element holds samples of two sweeps.
    if (c.start == 0 && sweepStreamed_) server_->PostEndOfSweep();
    server_->PostData(std::make_unique<data::XmlDataItem>(c.fields, c.values));
    sweepStreamed_ = true;
  }
  void OnSweepEnded() override {
    if (server_) server_->PostEndOfSweep();
    sweepStreamed_ = false;
  }
  void OnStop() override { Close(); }

 private:
  std::shared_ptr<data::XmlStreamServer> server_;
  bool sweepStreamed_ = false;
};

DocumentOutputs::DocumentOutputs(CPelcorDoc& doc, data::SoundPlayer* sound, StatusDisplay& status,
                                 GraphDisplay& graph, QObject* log, QObject* parent)
    : QObject(parent),
      doc_(doc),
      sound_(sound),
      log_(log),
      status_(status),
      graph_(graph),
      recorder_(log),
      recording_(std::make_unique<RecordingConsumer>(*this)),
      streaming_(std::make_unique<StreamConsumer>()),
      worker_(std::make_unique<data::ChunkWorker>()) {
  recorder_.SetHeaderSource([header = std::string()] { return header; });
  // Said on the worker thread; shown by the GUI thread.
  recorder_.SetStopNotice([this](const std::string& why) {
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(why)] { emit RecordingStopped(text); },
        Qt::QueuedConnection);
  });
  worker_->AddConsumer(streaming_.get());
  worker_->AddConsumer(recording_.get());
}

DocumentOutputs::~DocumentOutputs() {
  EndStreams();
  worker_.reset();
}

void DocumentOutputs::Drain() {
  worker_->Drain();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DocumentOutputs::RefreshHeader() {
  config::SensorConfiguration copy = doc_.configuration;
  auto& file = copy.configurationParameters.Filename;
  file = data::HeaderFileName(file, QDir::homePath().toStdString());
  worker_->Post([this, header = config::WriteConfigurationText(copy)] {
    recorder_.SetHeaderSource([header] { return header; });
  });
}

void DocumentOutputs::EndStreams() {
  // Each stream closes its element and ends by itself; one that does not is ended when deleted.
  CloseStream();
  worker_->Drain();
  for (auto& s : streams_) s->Wait(kStreamEndMs);
  streams_.clear();
}

void DocumentOutputs::SetPublishing(SessionPublisher* publishing) {
  publishing_ = publishing;
  if (publishing_) worker_->AddConsumer(&publishing_->Consumer());
}

void DocumentOutputs::SetLog(QObject* log) {
  log_ = log;
  worker_->Post([this, log] { recorder_.SetLog(log); });
}

// ---- sweep outputs ----

void DocumentOutputs::PlayTone(float value) {
  if (!sound_) return;
  const bool logAxis = doc_.configuration.plotParameters.LogYAxis == 1;
  sound_->PlayTone(data::ToneFrequency(static_cast<double>(value), toneAxis_, logAxis));
}

void DocumentOutputs::StreamChunk(const data::SampleArray& samples, std::uint32_t start,
                                  std::uint32_t count) {
  Deliver(data::RecordKind::MassSweep, samples, start, count, true, false);
}

// The lines are written on the chunk worker, which steps the recording indicator once they were
// handled; nothing is handled here.
bool DocumentOutputs::RecordChunk(data::RecordKind kind, const data::SampleArray& samples,
                                  std::uint32_t start, std::uint32_t count) {
  Deliver(kind, samples, start, count, false, true);
  return false;
}

void DocumentOutputs::ChunkConverted(data::RecordKind kind, const data::SampleArray& samples,
                                     std::uint32_t start, std::uint32_t count, bool) {
  Deliver(kind, samples, start, count, true, true);
}

void DocumentOutputs::Deliver(data::RecordKind kind, const data::SampleArray& samples,
                              std::uint32_t start, std::uint32_t count, bool stream, bool record) {
  stream = stream && stream_ != nullptr;
  if (!stream && !record) return;
  auto chunk = std::make_shared<data::Chunk>();
  chunk->kind = kind;
  chunk->start = start;
  const std::size_t from = std::min<std::size_t>(start, samples.Size());
  const std::size_t to = std::min<std::size_t>(std::size_t{start} + count, samples.Size());
  chunk->values.assign(samples.Data() + from, samples.Data() + to);
  const data::LocalTicks sweepStart = SweepStart();
  chunk->sweep = sweep_;
  if (publishing_ && publishedSweep_ != sweep_) {
    publishedSweep_ = sweep_;
    worker_->Post(publishing_->SweepBeginning(sweep_));
  }
  if (stream) {
    chunk->stream = true;
    chunk->fields = data::XmlDataFields::From(doc_.configuration, static_cast<int>(start));
  }
  if (record) {
    chunk->record = true;
    chunk->recordingOn = doc_.configuration.logFileParameters.FileRecordingOn != 0;
    if (kind == data::RecordKind::MassTable) {
      chunk->massTable = data::MassTableTiming::From(doc_.parameterBlock, sweepStart);
      chunk->elapsedBefore = doc_.ElapsedSeconds;
      chunk->massTable.Advance(start, static_cast<std::uint32_t>(to - from), doc_.ElapsedSeconds);
    } else {
      const auto& scan = doc_.configuration.scanParameters;
      auto& timing = chunk->massSweep;
      timing.sweepStart = sweepStart;
      timing.scanSpeed = scan.ScanSpeed;
      timing.samplesPerAmu = scan.SamplesPerAMU;
      timing.lowMass = scan.LowMass;
      timing.zeroPerSample = doc_.configuration.operatingParameters.Selections.AutoZeroId ==
                             config::kIdAutoZeroPerSample;
    }
  }
  worker_->Deliver(std::move(chunk));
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
  worker_->Post([this] { streaming_->OnSweepEnded(); });
}

void DocumentOutputs::RecordingSweepEnded() {
  worker_->Post([this] {
    recording_->OnSweepEnded();
    if (publishing_) publishing_->Consumer().OnSweepEnded();
  });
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
    ++sweep_;
    sweepStartTicks_ = data::LocalTicksFromEpochMs(sweepStartMs_);
  }
  return sweepStartTicks_;
}

// ---- data recorder ----

void DocumentOutputs::ConfigureRecorder(const config::SensorConfiguration& configuration) {
  const auto& settings = configuration.logFileParameters;
  const auto& identity = configuration.configurationParameters;
  // Relative data file names lie beside the configuration file (or in the home folder when the
  // configuration came from no file), whichever folder the program was started in.
  const std::string& file = identity.Filename;
  const std::string base =
      file.empty() ? std::string()
                   : QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
  const int number = identity.Present ? identity.Serial : data::DataRecorder::kNoFileNumber;
  // Called before every sweep: the header is taken again only when the recorder may start over.
  const bool changed = !data::SameRecordingSettings(settings, recorderSettings_) ||
                       number != recorderFileNumber_ || base != recorderBase_;
  if (changed) {
    recorderSettings_ = settings;
    recorderFileNumber_ = number;
    recorderBase_ = base;
    if (settings.FileRecordingOn) RefreshHeader();
  }
  worker_->Post([this, settings, number, base] {
    if (!settings.FileRecordingOn) recorder_.Close();
    recorder_.Configure(settings, number, base);
  });
}

void DocumentOutputs::RecorderHeaderNeeded() {
  if (recorderSettings_.FileRecordingOn) RefreshHeader();
  worker_->Post([this] { recorder_.MarkHeaderNeeded(); });
}

void DocumentOutputs::RecorderSweepBoundary() {
  worker_->Post([this] { recorder_.SweepBoundary(); });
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
  if (stream_) worker_->Post([this] { streaming_->Close(); });
  stream_ = nullptr;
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
  const auto sameName = [&name](const auto& s) { return s->Name() == name; };
  if (std::any_of(streams_.begin(), streams_.end(), sameName)) {
    worker_->Drain();  // its close request has reached it
    for (auto& s : streams_) {
      if (sameName(s)) s->Wait(kStreamEndMs);
    }
  }
  auto server = std::make_shared<data::XmlStreamServer>(log_);
  server->SetQuietRefusal(quiet);
  server->Start();
  server->PostOpen(name, this);
  stream_ = server.get();
  worker_->Post([this, server] { streaming_->SetServer(server); });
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
    worker_->Post([this] { streaming_->SetServer(nullptr); });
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
