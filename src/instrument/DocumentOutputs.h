#pragma once
// DocumentOutputs: the outputs of one sensor document's measurement cycle. It owns the data
// recorder and the XML stream server of the document, drives the application's sound player,
// and hands the graph and progress calls to the graph display and the indicator and pressure
// calls to the status display. Lives on the GUI thread; it is the report window of its stream
// threads, which have ended when it is destroyed.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "data/DataRecorder.h"
#include "data/ToneFrequency.h"
#include "instrument/CycleOutputs.h"

namespace ostrimo::data {
class SoundPlayer;
class XmlStreamServer;
}  // namespace ostrimo::data

namespace ostrimo::instrument {

class CPelcorDoc;
class GraphDisplay;
class StatusDisplay;

class DocumentOutputs : public QObject, public CycleOutputs {
  Q_OBJECT
 public:
  // sound may be null (no tone); traces go to log, which can be set later.
  DocumentOutputs(CPelcorDoc& doc, data::SoundPlayer* sound, StatusDisplay& status,
                  GraphDisplay& graph, QObject* log = nullptr, QObject* parent = nullptr);
  ~DocumentOutputs() override;

  void SetLog(QObject* log);
  // The main graph's Scale and Zero slider values, which place a value on the tone's scale.
  void SetToneAxis(const data::ToneAxis& axis) { toneAxis_ = axis; }
  const data::ToneAxis& ToneAxis() const { return toneAxis_; }

  data::DataRecorder& Recorder() { return recorder_; }
  // The current stream, or null.
  data::XmlStreamServer* Stream() const { return stream_; }
  // Stops the stream (the document is closing).
  void StopStream();
  // Closes the stream and waits for every stream thread to end (they trace to the log target).
  void EndStreams();

  // SweepOutputs
  void PlayTone(float value) override;
  void StreamChunk(const data::SampleArray& samples, std::uint32_t start,
                   std::uint32_t count) override;
  bool RecordChunk(data::RecordKind kind, const data::SampleArray& samples, std::uint32_t start,
                   std::uint32_t count) override;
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
  void StartStream(const std::string& name, bool quiet = false);
  // The name is served by another window or program: tried again later, less often each time.
  void RetryLater(const std::string& name);
  void OnStreamClosed(data::XmlStreamServer* server, bool failed);
  data::LocalTicks SweepStart();

  CPelcorDoc& doc_;
  data::SoundPlayer* sound_;
  QObject* log_;
  StatusDisplay& status_;
  GraphDisplay& graph_;
  data::ToneAxis toneAxis_ = data::InitialToneAxis();
  data::DataRecorder recorder_;

  data::XmlStreamServer* stream_ = nullptr;  // the current stream, one of streams_
  // Every stream thread not yet reported closed; deleted when it reports.
  std::vector<std::unique_ptr<data::XmlStreamServer>> streams_;
  bool sweepStreamed_ = false;  // chunks of the current sweep went to the stream
  std::string refusedName_;     // a service port name already reported as unusable
  std::string busyName_;        // a name another stream serves, retried by a timer
  int retryMs_ = 0;

  std::int64_t sweepStartMs_ = -1;
  data::LocalTicks sweepStartTicks_ = 0;
};

}  // namespace ostrimo::instrument
