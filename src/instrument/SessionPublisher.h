// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SessionPublisher: what one sensor tells an MQTT broker. It owns the sensor's MqttPublisher and
// listens to the instrument on its way to the window: it stands between the instrument control
// and the window's status display and notices (passing every call on unchanged), watches the
// download's progress window, and feeds the outputs' chunk worker with a consumer that turns
// converted chunks into spectra and mass table passes. The publisher starts once the topics'
// instrument name is known: at once when the settings name it, else when the controller has told
// its serial number. Lives on the GUI thread; its chunk consumer runs on the chunk worker.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/ChunkConsumer.h"
#include "instrument/InstrumentHost.h"
#include "instrument/StatusDisplay.h"
#include "publish/MqttPublisher.h"

namespace ostrimo::instrument {

class CPelcorDoc;

class SessionPublisher final : public QObject, public StatusDisplay, public InstrumentNotices {
 public:
  // status and notices are the window's; every call reaches them as it came.
  SessionPublisher(CPelcorDoc& doc, StatusDisplay& status, InstrumentNotices& notices);
  ~SessionPublisher() override;

  // Where the publisher's lines go (the instrument control); set before Configure.
  void SetLog(QObject* log);
  // Publishes with these settings from now on (a running publisher says "offline" and stops
  // first); nullopt: no publishing.
  void Configure(std::optional<publish::PublishSettings> settings,
                 const publish::PublisherOptions& options = {});
  // Null while not publishing.
  publish::MqttPublisher* Publisher() const { return publisher_.get(); }
  // The firmware image the controller is checked against, as meta names it.
  void SetFirmware(std::string firmware) { firmware_ = std::move(firmware); }
  // Fed by the outputs' chunk worker.
  data::ChunkConsumer& Consumer();
  // Takes the sweep facts a chunk does not carry from the document now, on the GUI thread, at
  // the first chunk of a sweep; the returned task hands them to the consumer on the worker,
  // posted there before that chunk.
  std::function<void()> SweepBeginning(std::uint64_t sweep);
  // The download's progress window: its position becomes "download" events.
  void WatchProgress(QObject* progress);
  // Publishes "offline" and stops (the sensor closes).
  void Stop();

  // StatusDisplay
  void SetCommActivity(int state) override;
  void StepCommActivity() override { status_.StepCommActivity(); }
  void StepRecordingIndicator() override { status_.StepRecordingIndicator(); }
  void FilamentDisplay(int filamentState, std::uint32_t sleepWord) override;
  void DegasDisplay(std::uint32_t degasWord) override { status_.DegasDisplay(degasWord); }
  void TotalPressureUpdated(float value, const std::string& text) override {
    status_.TotalPressureUpdated(value, text);
  }
  void PiraniPressureUpdated(float value, const std::string& text) override {
    status_.PiraniPressureUpdated(value, text);
  }
  void RefreshPressureDisplay() override { status_.RefreshPressureDisplay(); }
  void StatusRefreshed(const config::Outputs& outputs) override;

  // InstrumentNotices
  void ShowMessage(const std::string& text) override;
  void ShowNoConfiguration() override { notices_.ShowNoConfiguration(); }
  void ShowCommunicationsPage() override { notices_.ShowCommunicationsPage(); }
  void SetCommunicationsError(const std::string& text) override;
  void ModelInfo(std::uint32_t serialAndModel) override;
  void RefreshControls() override;
  void SetBusy(bool busy) override { notices_.SetBusy(busy); }
  void PostCloseRequest() override { notices_.PostCloseRequest(); }
  void StoreLastFileName(const std::string& path) override { notices_.StoreLastFileName(path); }
  void ConnectionResult(unsigned rc, bool measuring) override;
  void ConnectionState(ConnectionPhase phase, const std::string& text) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class Feed;

  void StartWhenNamed();
  void SetState(publish::InstrumentState state);
  void PublishMeta();
  void Event(const std::string& kind, const QJsonObject& fields);

  CPelcorDoc& doc_;
  StatusDisplay& status_;
  InstrumentNotices& notices_;
  QObject* log_ = nullptr;
  std::optional<publish::PublishSettings> settings_;
  publish::PublisherOptions options_;
  // Shared with the consumer for the sweep it works on.
  std::shared_ptr<publish::MqttPublisher> publisher_;
  std::unique_ptr<Feed> feed_;
  std::string firmware_;
  int connections_ = 0;
  std::vector<std::pair<std::string, QJsonObject>> early_;  // events before the start
  int serialNumber_ = -1;                                   // -1 until the controller told it
  int model_ = 0;
  bool started_ = false;
  bool tried_ = false;  // Start was called since Configure
  publish::InstrumentState state_ = publish::InstrumentState::Online;
  int filament_ = -1;
  long progressLow_ = 0, progressHigh_ = 100;
  int progressShown_ = -1;
};

}  // namespace ostrimo::instrument
