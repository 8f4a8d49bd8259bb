// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MqttPublisher: publishes one instrument's status, description, pressures, mass table values,
// spectra and events to an MQTT broker (MQTT 5, libmosquitto). Ostrimo only publishes: nothing it
// receives from the broker reaches the instrument.
//
// Threads: the Publish* methods and Status() may be called from any thread (the outputs' consumer
// worker in practice); they only put a value into memory under a short lock and wake the
// publisher's own network thread, which connects, reconnects with back-off and writes. A broker
// that is down, slow or stalled therefore costs the caller nothing:
// - status, meta, pressures and mass table values are retained topics; only their latest value is
//   kept and it is (re)sent on every connect;
// - spectra are dropped while not connected, or while the connection is still busy with earlier
//   data; drops are counted;
// - events are queued (at most PublisherOptions::eventBound) until the broker acknowledged them,
//   across reconnects; their sequence numbers run on without gaps; overflow is counted.
// Connects, disconnects, refusals and drops are written to the trace log once each.

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "publish/Payloads.h"
#include "publish/PublishSettings.h"
#include "publish/Topics.h"

struct mosquitto;
struct mqtt5__property;

namespace ostrimo::publish {

struct PublisherOptions {
  int keepAliveSeconds = 30;
  int firstRetryMs = 1000;  // first wait after a failed connect; doubles up to maxRetryMs
  int maxRetryMs = 30000;
  std::size_t eventBound = 1000;  // events waiting for the broker
  std::size_t spectrumBound = 4;  // spectra waiting for the network thread
  int stopFlushMs = 1000;         // how long Stop waits to hand over "offline" and queued events
};

enum class LinkState { Off, Connecting, Connected };
const char* LinkText(LinkState state);

// What a status icon shows.
struct PublisherStatus {
  LinkState link = LinkState::Off;
  std::uint64_t connects = 0;  // successful connects
  std::uint64_t spectraSent = 0;
  std::uint64_t spectraDropped = 0;
  std::uint64_t eventsSent = 0;     // acknowledged by the broker
  std::uint64_t eventsDropped = 0;  // the queue was full
  std::size_t eventsQueued = 0;     // waiting or not yet acknowledged
  std::string lastError;            // the latest connect failure or refusal in words
};

class MqttPublisher {
 public:
  // log: the window whose log shows the publisher's lines (may be null).
  explicit MqttPublisher(QObject* log = nullptr);
  ~MqttPublisher();
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  // Checks the settings, reads the password file and starts the network thread. serialNumber
  // names the instrument unless the settings name it. False with *error (also logged) when the
  // settings cannot be used; nothing is started then.
  bool Start(const PublishSettings& settings, int serialNumber, std::string* error,
             const PublisherOptions& options = {});
  // Publishes "offline", hands over queued events (bounded by stopFlushMs), disconnects and
  // ends the network thread. Also done by the destructor.
  void Stop();

  void PublishStatus(InstrumentState state);
  void PublishMeta(const Meta& meta);
  void PublishPressures(double totalPa, double piraniPa);
  // rows[i] is the value of mass table channel i + 1.
  void PublishMassTablePass(const std::vector<MassTableValue>& rows);
  void PublishSpectrum(Spectrum spectrum);
  // Returns the event's sequence number (0 when publishing is not started).
  std::uint64_t PublishEvent(const std::string& kind, const QJsonObject& fields = {});

  PublisherStatus Status() const;
  // "ostrimo/v1/<site>/<instrument>/" once started.
  std::string Root() const;

 private:
  struct Retained {
    QByteArray payload;
    int qos = 0;
    bool dirty = false;
  };
  struct Event {
    std::uint64_t sequence;
    QByteArray payload;
  };

  void SetRetained(const std::string& suffix, QByteArray payload, int qos);
  void Wake();
  void Log(bool error, const std::string& text);
  void LogOnce(bool error, const std::string& text);

  // Network thread.
  void Run();
  bool Configure();
  void TryConnect();
  void Serve();
  void Pump();
  void ConnectionLost(int rc);
  bool Flushed();
  void Wait(int ms);
  std::string Where() const;
  void OnConnect(int reason);
  void OnPublish(int mid);
  void OnLibraryLog(int level, const char* text);

  QPointer<QObject> log_;
  PublishSettings settings_;
  BrokerAddress address_;
  std::string password_;
  PublisherOptions options_;
  std::string root_;
  std::string clientId_;

  mutable std::mutex mutex_;  // guards what follows up to the network thread's own state
  std::map<std::string, Retained> retained_;
  std::deque<Spectrum> spectra_;
  std::deque<Event> events_;
  std::map<int, Event> unacked_;  // handed to the library, waiting for the broker's PUBACK
  std::uint64_t nextEvent_ = 1;
  PublisherStatus status_;
  bool eventOverflowLogged_ = false;
  bool spectrumDropLogged_ = false;
  std::uint64_t spectraDroppedAtConnect_ = 0;
  std::set<std::string> loggedSinceConnect_;  // failures are logged once until a connect

  std::atomic<bool> started_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> stop_{false};
  int wakeFd_ = -1;
  std::thread thread_;

  // Network thread only.
  mosquitto* mosq_ = nullptr;
  bool socketOpen_ = false;
  bool refused_ = false;
  int retryMs_ = 0;
  std::int64_t nextTryMs_ = 0;
};

}  // namespace ostrimo::publish
