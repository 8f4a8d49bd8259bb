// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DocumentOutputs: the outputs of one sensor document's measurement cycle. It owns the data
// recorder and the XML stream server of the document, drives the application's sound player,
// and hands the graph and progress calls to the graph display and the indicator and pressure
// calls to the status display. Lives on the GUI thread; it is the report window of its stream
// threads, which have ended when it is destroyed. The data recorder works on the document's
// chunk worker thread: each converted chunk is handed over as an immutable copy, and the
// recorder's notices come back to the GUI thread as queued calls.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "data/ChunkConsumer.h"
#include "data/DataRecorder.h"
#include "data/ToneFrequency.h"
#include "instrument/CycleOutputs.h"

namespace ostrimo::data {
class ChunkWorker;
class SoundPlayer;
class XmlStreamServer;
}  // namespace ostrimo::data

namespace ostrimo::instrument {

class CPelcorDoc;
class GraphDisplay;
class SessionPublisher;
class StatusDisplay;

class DocumentOutputs : public QObject, public CycleOutputs {
  Q_OBJECT
 public:
  // sound may be null (no tone); traces go to log, which can be set later.
  DocumentOutputs(CPelcorDoc& doc, data::SoundPlayer* sound, StatusDisplay& status,
                  GraphDisplay& graph, QObject* log = nullptr, QObject* parent = nullptr);
  ~DocumentOutputs() override;

  void SetLog(QObject* log);
  // The sensor's publisher, fed from the chunk worker; set before the first chunk.
  void SetPublishing(SessionPublisher* publishing);
  // The main graph's Scale and Zero slider values, which place a value on the tone's scale.
  void SetToneAxis(const data::ToneAxis& axis) { toneAxis_ = axis; }
  const data::ToneAxis& ToneAxis() const { return toneAxis_; }

  // The recorder works on the chunk worker: touch it only before the first chunk or after
  // Drain().
  data::DataRecorder& Recorder() { return recorder_; }
  // Returns once the chunk worker has done everything handed to it so far, and the notices it
  // sent back (recording indicator steps, a stop of recording) have been delivered.
  void Drain();
  // The current stream, or null.
  data::XmlStreamServer* Stream() const { return stream_; }
  // Stops the stream (the document is closing).
  void StopStream();
  // Closes the stream and waits for every stream thread to end (they trace to the log target),
  // and lets the chunk worker finish what it was given.
  void EndStreams();

  // SweepOutputs
  void PlayTone(float value) override;
  void StreamChunk(const data::SampleArray& samples, std::uint32_t start,
                   std::uint32_t count) override;
  bool RecordChunk(data::RecordKind kind, const data::SampleArray& samples, std::uint32_t start,
                   std::uint32_t count) override;
  void ChunkConverted(data::RecordKind kind, const data::SampleArray& samples, std::uint32_t start,
                      std::uint32_t count, bool recordingOn) override;
  void StepRecordingIndicator() override;
  void GraphUpdate(const data::SampleArray& samples, std::uint32_t points) override;
  void LineUpdate(std::uint32_t position) override;
  void StreamSweepEnded() override;
  void RecordingSweepEnded() override;
  void TotalPressureUpdated(float value, const std::string& text) override;
  void PiraniPressureUpdated(float value, const std::string& text) override;

  // CycleOutputs
  void ConfigureRecorder(const config::SensorConfiguration& configuration) override;
  void RecorderHeaderNeeded() override;
  void RecorderSweepBoundary() override;
  void EnsureStream(const config::SensorConfiguration& configuration) override;
  void CloseStream() override;

 signals:
  // A stream thread has ended; with failed set (its client went away or a write failed) a new
  // stream has already been started.
  void StreamClosed(bool failed);
  // The data recorder switched recording off; why says which file and for what reason.
  void RecordingStopped(const QString& why);

 protected:
  bool event(QEvent* e) override;

 private:
  class RecordingConsumer;
  class StreamConsumer;

  // Hands a copy of the chunk to the worker, for the stream (while one runs) and the recorder.
  void Deliver(data::RecordKind kind, const data::SampleArray& samples, std::uint32_t start,
               std::uint32_t count, bool stream, bool record);
  void StartStream(const std::string& name, bool quiet = false);
  // The name is served by another window or program: tried again later, less often each time.
  void RetryLater(const std::string& name);
  void OnStreamClosed(data::XmlStreamServer* server, bool failed);
  data::LocalTicks SweepStart();
  // The header the recorder writes, taken from the document's configuration now.
  void RefreshHeader();

  CPelcorDoc& doc_;
  data::SoundPlayer* sound_;
  QObject* log_;
  StatusDisplay& status_;
  GraphDisplay& graph_;
  data::ToneAxis toneAxis_ = data::InitialToneAxis();
  data::DataRecorder recorder_;
  std::unique_ptr<RecordingConsumer> recording_;
  std::unique_ptr<StreamConsumer> streaming_;
  // The recorder's settings last handed over, to tell when the header must be taken again.
  config::LogFileParameters recorderSettings_;
  int recorderFileNumber_ = -1;
  std::string recorderBase_;
  // Ends before the recorder and its consumer.
  std::unique_ptr<data::ChunkWorker> worker_;

  data::XmlStreamServer* stream_ = nullptr;  // the current stream, one of streams_
  // Every stream thread not yet reported closed; forgotten when it reports. The stream consumer
  // shares the current one.
  std::vector<std::shared_ptr<data::XmlStreamServer>> streams_;
  std::string refusedName_;  // a service port name already reported as unusable
  std::string busyName_;     // a name another stream serves, retried by a timer
  int retryMs_ = 0;

  SessionPublisher* publishing_ = nullptr;
  std::uint64_t publishedSweep_ = 0;  // the last sweep whose facts went to the publisher

  std::uint64_t sweep_ = 0;
  std::int64_t sweepStartMs_ = -1;
  data::LocalTicks sweepStartTicks_ = 0;
};

}  // namespace ostrimo::instrument
