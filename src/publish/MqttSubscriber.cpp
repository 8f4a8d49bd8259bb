// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/MqttSubscriber.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Format.h"
#include "publish/MqttLink.h"

namespace ostrimo::publish {

using platform::Format;

// Follows an MQTT topic filter on a network thread of its own and hands the messages over in
// batches on the thread this object lives on. Start prepares the client and launches Run, which
// alternates between connecting, serving the socket and waiting out the back-off. OnMessage fills
// pending_ under mutex_, and a queued call starts batchTimer_, whose timeout lets Deliver emit the
// batch. Log lines and link changes cross over as queued calls too. Stop must join the thread
// before the wake descriptor and shared state are reset, and Start relies on that.
MqttSubscriber::MqttSubscriber(QObject* parent) : QObject(parent) {
  static std::once_flag init;
  std::call_once(init, [] { mosquitto_lib_init(); });
  batchTimer_.setSingleShot(true);
  connect(&batchTimer_, &QTimer::timeout, this, &MqttSubscriber::Deliver);
}

MqttSubscriber::~MqttSubscriber() {
  Stop();
}

bool MqttSubscriber::Start(const PublishSettings& settings, const std::string& filter,
                           std::string* error, const SubscriberOptions& options) {
  // Ends a running thread first, so the settings, address and password below can be written
  // without a lock.
  Stop();
  // The first problem found wins: later steps run only while the text is empty, and a failure
  // leaves no thread behind.
  std::string problem = ValidatePublishSettings(settings);
  if (problem.empty() && settings.brokerUrl.empty()) problem = "no MQTT broker is set";
  std::string password;
  if (problem.empty() && !settings.passwordFile.empty()) {
    if (auto p = ReadPasswordFile(settings.passwordFile, &problem)) password = std::move(*p);
  }
  if (problem.empty()) address_ = *ParseBrokerUrl(settings.brokerUrl, &problem);
  settings_ = settings;
  password_ = std::move(password);
  filter_ = filter;
  options_ = options;
  if (problem.empty()) {
    // A null client id makes the library choose one, which it permits only with a clean session.
    // The last argument comes back as self in the callbacks.
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!mosq_) problem = "the MQTT client cannot be created";
  }
  if (problem.empty()) {
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(
        mosq_, [](mosquitto*, void* self, int rc, int, const mosquitto_property*) {
          static_cast<MqttSubscriber*>(self)->OnConnect(rc);
        });
    mosquitto_message_v5_callback_set(
        mosq_, [](mosquitto*, void* self, const mosquitto_message* m, const mosquitto_property*) {
          static_cast<MqttSubscriber*>(self)->OnMessage(m);
        });
    int rc = SetCredentials(mosq_, settings_, password_, address_.tls);
    if (rc != MOSQ_ERR_SUCCESS) {
      problem = "the MQTT client refuses the settings: " + MqttErrorWords(rc);
      // No network thread exists yet to destroy the client in Run, so it has to happen here.
      mosquitto_destroy(mosq_);
      mosq_ = nullptr;
    }
  }
  if (!problem.empty()) {
    if (error) *error = problem;
    return false;
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  stop_ = false;
  started_ = true;
  retryMs_ = 0;
  nextTryMs_ = 0;
  failureLogged_ = false;
  thread_ = std::thread(&MqttSubscriber::Run, this);
  return true;
}

void MqttSubscriber::Stop() {
  if (!started_) return;
  stop_ = true;
  const std::uint64_t one = 1;
  // Wakes the poll in the network thread, so that the join does not have to sit out the rest of a
  // wait.
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  thread_.join();
  started_ = false;
  ::close(wakeFd_);
  wakeFd_ = -1;
  batchTimer_.stop();
  std::lock_guard lock(mutex_);
  pending_.clear();
  // OnMessage posts only when this flag is false. Left true by a batch that the stopped timer
  // never delivered, it would silence the next Start.
  deliveryPosted_ = false;
}

LinkState MqttSubscriber::Link() const {
  return !started_ ? LinkState::Off : connected_ ? LinkState::Connected : LinkState::Connecting;
}

std::string MqttSubscriber::Where() const {
  return Format("%s:%d", address_.host.c_str(), address_.port);
}

void MqttSubscriber::Deliver() {
  std::vector<ReceivedMessage> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short: the receivers of the signal work on the batch while the
    // network thread goes on collecting.
    batch.swap(pending_);
    deliveryPosted_ = false;
  }
  if (!batch.empty()) emit Received(batch);
}

// ---- network thread ----

void MqttSubscriber::Run() {
  while (!stop_) {
    if (socketOpen_) {
      Serve();
      continue;
    }
    const std::int64_t wait = nextTryMs_ - MonotonicMs();
    if (wait <= 0) {
      TryConnect();
    } else {
      // A long back-off is waited out in slices of at most one second, which also keeps the cast
      // to int in range.
      Wait(static_cast<int>(std::min<std::int64_t>(wait, 1000)));
    }
  }
  if (connected_) {
    mosquitto_disconnect_v5(mosq_, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
    mosquitto_loop_write(mosq_, 1);
  }
  connected_ = false;
  // The network thread destroys the client it used; Start creates a new one each time.
  mosquitto_destroy(mosq_);
  mosq_ = nullptr;
  socketOpen_ = false;
}

void MqttSubscriber::Wait(int ms) {
  pollfd fd{wakeFd_, POLLIN, 0};
  if (::poll(&fd, 1, ms) > 0) {
    std::uint64_t n;
    // Reading resets the eventfd counter. Otherwise every later poll would return at once and the
    // back-off would become a busy loop.
    [[maybe_unused]] auto got = ::read(wakeFd_, &n, sizeof n);
  }
}

void MqttSubscriber::TryConnect() {
  refused_ = false;
  const int rc = mosquitto_connect_bind_v5(mosq_, address_.host.c_str(), address_.port,
                                           options_.keepAliveSeconds, nullptr, nullptr);
  if (rc == MOSQ_ERR_SUCCESS) {
    // Only the socket is open at this point. connected_ waits for the broker's answer in
    // OnConnect.
    socketOpen_ = true;
    return;
  }
  ConnectionLost(rc);
}

void MqttSubscriber::Serve() {
  if (const int rc = ServeOnce(mosq_, wakeFd_, refused_); rc != MOSQ_ERR_SUCCESS)
    ConnectionLost(rc);
}

void MqttSubscriber::ConnectionLost(int rc) {
  const bool was = connected_.exchange(false);
  socketOpen_ = false;
  // With the defaults the waits run 1000, 2000, 4000, 8000, 16000, 30000, 30000 ms. The inner max
  // keeps a first wait above maxRetryMs from shrinking.
  retryMs_ = retryMs_ == 0 ? std::max(1, options_.firstRetryMs)
                           : std::min(retryMs_ * 2, std::max(options_.maxRetryMs, retryMs_));
  nextTryMs_ = MonotonicMs() + retryMs_;
  if (stop_) return;
  const std::string words = MqttErrorWords(rc);
  if (was) {
    PostLink();
    Post(QString::fromStdString(Format("MQTT: disconnected from %s: %s; trying again",
                                       Where().c_str(), words.c_str())),
         true);
  } else if (!refused_ && !failureLogged_) {
    failureLogged_ = true;
    Post(QString::fromStdString(
             Format("MQTT: cannot connect to %s: %s; trying again every %d s at most",
                    Where().c_str(), words.c_str(), std::max(1, options_.maxRetryMs / 1000))),
         true);
  }
}

void MqttSubscriber::OnConnect(int reason) {
  if (reason != 0) {
    // Tells ConnectionLost that the failure is already reported as a refusal.
    refused_ = true;
    if (!failureLogged_) {
      failureLogged_ = true;
      Post(QString::fromStdString(Format("MQTT: the broker %s refused the connection: %s",
                                         Where().c_str(), MqttRefusalWords(reason).c_str())),
           true);
    }
    return;
  }
  // QoS 1: events are delivered at least once; the retained state comes with the subscription.
  mosquitto_subscribe_v5(mosq_, nullptr, filter_.c_str(), 1, 0, nullptr);
  connected_ = true;
  // The next loss starts again at firstRetryMs, and the next failure is logged again.
  retryMs_ = 0;
  failureLogged_ = false;
  PostLink();
  Post(QString::fromStdString(
           Format("MQTT: connected to %s, following %s", Where().c_str(), filter_.c_str())),
       false);
}

void MqttSubscriber::OnMessage(const mosquitto_message* m) {
  if (!m || !m->topic) return;
  const auto size = static_cast<std::size_t>(std::max(0, m->payloadlen));
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    // When the queue is full the newest message is dropped, not the oldest.
    if (size > options_.maxPayload || pending_.size() >= options_.maxQueued) {
      ++dropped_;
      return;
    }
    // The payload is copied because the library frees the message after the callback.
    pending_.push_back(
        {m->topic, QByteArray(static_cast<const char*>(m->payload), static_cast<qsizetype>(size)),
         m->retain});
    // Only the first message of a batch posts a call; those that follow find the flag set until
    // Deliver clears it.
    post = !deliveryPosted_;
    deliveryPosted_ = true;
  }
  if (post) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          // A QTimer must be started from its own thread, hence the queued call.
          if (!batchTimer_.isActive()) batchTimer_.start(options_.batchMs);
        },
        Qt::QueuedConnection);
  }
}

void MqttSubscriber::Post(const QString& text, bool error) {
  QMetaObject::invokeMethod(
      this, [this, text, error] { emit LogLine(text, error); }, Qt::QueuedConnection);
}

void MqttSubscriber::PostLink() {
  // Link() is evaluated when the call runs, so listeners get the state of that moment, not of the
  // posting.
  QMetaObject::invokeMethod(
      this, [this] { emit LinkChanged(Link()); }, Qt::QueuedConnection);
}

}  // namespace ostrimo::publish
