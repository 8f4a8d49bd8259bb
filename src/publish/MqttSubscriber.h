// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MqttSubscriber: follows a topic filter on an MQTT broker (MQTT 5, libmosquitto) for the plant
// overview, with the publisher's settings and rules: the same broker URL, TLS files, insecure
// switch and password file.
//
// Threads: the object lives on the GUI thread; its own network thread connects, reconnects with
// back-off and reads. Messages collect under a short lock and reach the GUI thread in batches
// (at most one delivery per batchMs), so hundreds of instruments cost a few events per second,
// not one per message. What waits is bounded (maxQueued messages); the surplus is counted.

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "publish/MqttPublisher.h"
#include "publish/PublishSettings.h"

struct mosquitto;
struct mosquitto_message;

namespace ostrimo::publish {

struct SubscriberOptions {
  int keepAliveSeconds = 30;
  int firstRetryMs = 1000;  // first wait after a failed connect; doubles up to maxRetryMs
  int maxRetryMs = 30000;
  int batchMs = 250;                 // the GUI thread hears of messages at most this often
  std::size_t maxQueued = 200000;    // messages waiting for the GUI thread
  std::size_t maxPayload = 4 << 20;  // larger payloads are dropped unread
};

struct ReceivedMessage {
  std::string topic;
  QByteArray payload;
  bool retained = false;
};

class MqttSubscriber : public QObject {
  Q_OBJECT
 public:
  explicit MqttSubscriber(QObject* parent = nullptr);
  ~MqttSubscriber() override;

  // Checks the settings, reads the password file and starts the network thread, which subscribes
  // to filter on every connect. False with *error when the settings cannot be used.
  bool Start(const PublishSettings& settings, const std::string& filter, std::string* error,
             const SubscriberOptions& options = {});
  void Stop();

  LinkState Link() const;
  std::uint64_t Dropped() const { return dropped_; }
  std::string Where() const;

 signals:
  // GUI thread: the messages that arrived since the last batch, in their order.
  void Received(const std::vector<ReceivedMessage>& batch);
  // GUI thread: a line for the user (connects, losses, refusals).
  void LogLine(const QString& text, bool error);
  void LinkChanged(LinkState link);

 private:
  // Network thread.
  void Run();
  void TryConnect();
  void Serve();
  void ConnectionLost(int rc);
  void Wait(int ms);
  void OnConnect(int reason);
  void OnMessage(const mosquitto_message* message);
  void Post(const QString& text, bool error);
  void PostLink();

  // GUI thread.
  void Deliver();

  PublishSettings settings_;
  BrokerAddress address_;
  std::string password_;
  std::string filter_;
  SubscriberOptions options_;

  std::mutex mutex_;
  std::vector<ReceivedMessage> pending_;
  bool deliveryPosted_ = false;
  std::atomic<std::uint64_t> dropped_{0};

  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> started_{false};
  int wakeFd_ = -1;
  std::thread thread_;
  QTimer batchTimer_;

  // Network thread only.
  mosquitto* mosq_ = nullptr;
  bool socketOpen_ = false;
  bool refused_ = false;
  bool failureLogged_ = false;
  int retryMs_ = 0;
  std::int64_t nextTryMs_ = 0;
};

}  // namespace ostrimo::publish
