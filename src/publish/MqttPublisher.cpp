// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/MqttPublisher.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/Format.h"
#include "publish/MqttLink.h"
#include "trace/TraceLog.h"

namespace ostrimo::publish {

using platform::Format;

namespace {

// QoS 1 publishes the library may hold unacknowledged at a time.
constexpr std::size_t kMaxInFlight = 100;
constexpr const char* kDefaultSite = "default";

}  // namespace

const char* LinkText(LinkState state) {
  switch (state) {
    case LinkState::Off:
      return "off";
    case LinkState::Connecting:
      return "connecting";
    case LinkState::Connected:
      return "connected";
  }
  return "off";
}

MqttPublisher::MqttPublisher(QObject* log) : log_(log) {
  static std::once_flag init;
  std::call_once(init, [] { mosquitto_lib_init(); });
}

// Destroying a std::thread that is still joinable ends the program, so Stop has to join it first.
MqttPublisher::~MqttPublisher() {
  Stop();
}

// The checks form a chain: each is skipped once problem holds a text, so the caller gets the first
// failure. The thread starts only when the whole chain has passed; a failed call leaves the
// publisher stopped.
bool MqttPublisher::Start(const PublishSettings& settings, int serialNumber, std::string* error,
                          const PublisherOptions& options) {
  // A running network thread reads the members assigned below, so it has to be joined before they
  // change.
  Stop();
  std::string problem = ValidatePublishSettings(settings);
  std::string password;
  if (problem.empty() && !settings.passwordFile.empty()) {
    if (auto p = ReadPasswordFile(settings.passwordFile, &problem)) password = std::move(*p);
  }
  if (problem.empty()) address_ = *ParseBrokerUrl(settings.brokerUrl, &problem);
  const std::string site = SanitiseTopicLevel(settings.site.empty() ? kDefaultSite : settings.site);
  const std::string instrument = SanitiseTopicLevel(
      settings.instrument.empty() ? InstrumentNameOf(serialNumber) : settings.instrument);
  if (problem.empty() && (site.empty() || instrument.empty())) {
    problem =
        "the MQTT site and instrument names must contain a character other than "
        "+ # / _ . white space and control characters";
  }
  settings_ = settings;
  password_ = std::move(password);
  options_ = options;
  root_ = TopicRoot(site, instrument);
  // A broker drops the older of two clients with the same id; the process id keeps two programs on
  // one instrument apart. Instrument qms1 in process 4242 gives ostrimo-qms1-4242.
  clientId_ = Format("ostrimo-%s-%d", instrument.c_str(), static_cast<int>(::getpid()));
  if (problem.empty() && !Configure()) problem = status_.lastError;
  if (!problem.empty()) {
    Log(true, "MQTT: not publishing: " + problem);
    if (error) *error = problem;
    std::lock_guard lock(mutex_);
    status_.lastError = problem;  // for a status icon: why nothing is published
    return false;
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  {
    std::lock_guard lock(mutex_);
    status_ = {};
    status_.link = LinkState::Connecting;
  }
  Log(false, Format("MQTT: publishing to %s under %s", settings.brokerUrl.c_str(), root_.c_str()));
  // stop_ may still be true from an earlier Stop, and Run looks at it in its first round, so it is
  // cleared before the thread exists.
  stop_ = false;
  started_ = true;
  thread_ = std::thread(&MqttPublisher::Run, this);
  return true;
}

// The client object with everything it needs before the first connect; false with
// status_.lastError set when the library refuses a setting.
bool MqttPublisher::Configure() {
  mosq_ = mosquitto_new(clientId_.c_str(), true, this);
  if (!mosq_) {
    status_.lastError = "the MQTT client cannot be created";
    return false;
  }
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(
      mosq_, [](mosquitto*, void* self, int rc, int, const mosquitto_property*) {
        static_cast<MqttPublisher*>(self)->OnConnect(rc);
      });
  mosquitto_publish_v5_callback_set(
      mosq_, [](mosquitto*, void* self, int mid, int, const mosquitto_property*) {
        static_cast<MqttPublisher*>(self)->OnPublish(mid);
      });
  mosquitto_log_callback_set(mosq_, [](mosquitto*, void* self, int level, const char* text) {
    static_cast<MqttPublisher*>(self)->OnLibraryLog(level, text);
  });
  // The broker publishes this will when the connection ends without a proper disconnect. It shares
  // the retained topic of PublishStatus, so subscribers see offline after a crash too. It must be
  // set before connecting; 7 is the payload's length.
  const std::string willTopic = root_ + "status";
  int rc = mosquitto_will_set_v5(mosq_, willTopic.c_str(), 7, "offline", 1, true, nullptr);
  if (rc == MOSQ_ERR_SUCCESS) rc = SetCredentials(mosq_, settings_, password_, address_.tls);
  if (rc != MOSQ_ERR_SUCCESS) {
    status_.lastError = "the MQTT client refuses the settings: " + MqttErrorWords(rc);
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    return false;
  }
  return true;
}

// The offline status is queued first, because SetRetained ignores calls once started_ is false and
// Run may leave as soon as it sees stop_ with nothing left to send. Wake cuts short a poll in
// progress. The descriptor is closed and the queues are cleared only after the join, when the
// thread no longer uses them.
void MqttPublisher::Stop() {
  if (!started_) return;
  PublishStatus(InstrumentState::Offline);
  stop_ = true;
  Wake();
  thread_.join();
  started_ = false;
  connected_ = false;
  ::close(wakeFd_);
  wakeFd_ = -1;
  std::lock_guard lock(mutex_);
  status_.link = LinkState::Off;
  retained_.clear();
  spectra_.clear();
  events_.clear();
  unacked_.clear();
}

void MqttPublisher::PublishStatus(InstrumentState state) {
  SetRetained("status", StateText(state), 1);
}

void MqttPublisher::PublishMeta(const Meta& meta) {
  SetRetained("meta", MetaJson(meta), 1);
}

// A reading that is not finite is skipped, so its topic keeps the last finite value.
void MqttPublisher::PublishPressures(double totalPa, double piraniPa) {
  if (std::isfinite(totalPa)) SetRetained("pressure/total", NumberText(totalPa), 0);
  if (std::isfinite(piraniPa)) SetRetained("pressure/pirani", NumberText(piraniPa), 0);
}

void MqttPublisher::PublishMassTablePass(const std::vector<MassTableValue>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string channel = Format("masstable/%zu/", i + 1);
    SetRetained(channel + "value", NumberText(rows[i].value), 0);
    SetRetained(channel + "alarm", AlarmText(rows[i].alarm), 0);
  }
}

void MqttPublisher::PublishSpectrum(Spectrum spectrum) {
  if (!started_) return;
  std::unique_lock lock(mutex_);
  if (!connected_) {
    // Nobody would see it by the time the broker is back.
    ++status_.spectraDropped;
    if (!spectrumDropLogged_) {
      spectrumDropLogged_ = true;
      lock.unlock();
      Log(false, "MQTT: not connected: spectra are dropped until the broker is back");
    }
    return;
  }
  // A full queue gives up its oldest spectrum. With a bound of 3 and A, B, C waiting, D leaves B,
  // C, D and one more drop counted.
  if (spectra_.size() >= options_.spectrumBound) {
    spectra_.pop_front();
    ++status_.spectraDropped;
  }
  spectra_.push_back(std::move(spectrum));
  lock.unlock();
  Wake();
}

// Queues an event for Pump and returns its sequence number, or 0 when publishing is not running. A
// dropped event uses up a number too, so the next accepted one leaves a gap.
std::uint64_t MqttPublisher::PublishEvent(const std::string& kind, const QJsonObject& fields) {
  if (!started_) return 0;
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  std::unique_lock lock(mutex_);
  const std::uint64_t sequence = nextEvent_++;
  // Events sent but not yet acknowledged count towards the bound as well. Unlike with spectra, it
  // is the new one that is dropped.
  if (events_.size() + unacked_.size() >= options_.eventBound) {
    ++status_.eventsDropped;
    if (!eventOverflowLogged_) {
      eventOverflowLogged_ = true;
      lock.unlock();
      Log(true, Format("MQTT: %zu events wait for the broker: further events are dropped",
                       options_.eventBound));
    }
    return sequence;
  }
  if (events_.empty()) eventOverflowLogged_ = false;
  events_.push_back({sequence, EventJson(sequence, now, kind, fields)});
  lock.unlock();
  Wake();
  return sequence;
}

PublisherStatus MqttPublisher::Status() const {
  std::lock_guard lock(mutex_);
  PublisherStatus s = status_;
  s.link = !started_ ? LinkState::Off : connected_ ? LinkState::Connected : LinkState::Connecting;
  s.eventsQueued = events_.size() + unacked_.size();
  return s;
}

std::string MqttPublisher::Root() const {
  return root_;
}

void MqttPublisher::SetRetained(const std::string& suffix, QByteArray payload, int qos) {
  if (!started_) return;
  {
    std::lock_guard lock(mutex_);
    Retained& r = retained_[suffix];
    // An unchanged value is not sent again. An empty payload is let through, because a freshly
    // created entry is empty too and could otherwise look unchanged.
    if (r.payload == payload && r.qos == qos && !r.payload.isEmpty()) return;
    r.payload = std::move(payload);
    r.qos = qos;
    r.dirty = true;
  }
  Wake();
}

void MqttPublisher::Wake() {
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) [[maybe_unused]]
    auto n = ::write(wakeFd_, &one, sizeof one);
}

void MqttPublisher::Log(bool error, const std::string& text) {
  if (error) {
    trace::Log<trace::TraceError>(log_.data(), trace::EscapeControls(text));
  } else {
    trace::Log<trace::TraceComment>(log_.data(), trace::EscapeControls(text));
  }
}

// insert tells whether the text is new. OnConnect empties the set, so repeated attempts log the
// same failure once until a connection succeeds.
void MqttPublisher::LogOnce(bool error, const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    if (!loggedSinceConnect_.insert(text).second) return;
  }
  Log(error, text);
}

std::string MqttPublisher::Where() const {
  return Format("%s:%d", address_.host.c_str(), address_.port);
}

// ---- network thread ----

void MqttPublisher::Run() {
  // Stays negative until the first round that sees stop_; from then on waiting messages have
  // stopFlushMs to get out. Without a connection the loop leaves at once.
  std::int64_t stopDeadline = -1;
  while (true) {
    if (stop_) {
      if (stopDeadline < 0) stopDeadline = MonotonicMs() + options_.stopFlushMs;
      if (!connected_ || Flushed() || MonotonicMs() >= stopDeadline) break;
    }
    if (socketOpen_) {
      Serve();
      continue;
    }
    if (stop_) break;
    const std::int64_t wait = nextTryMs_ - MonotonicMs();
    if (wait <= 0) {
      TryConnect();
    } else {
      // Sleeps at most a second at a time, and Wake ends a sleep early, so stop_ is soon noticed.
      // Undisturbed, a wait of 2500 ms takes about 1000, 1000 and 500.
      Wait(static_cast<int>(std::min<std::int64_t>(wait, 1000)));
    }
  }
  // A normal disconnect makes the broker discard the will, which is why Stop queues the offline
  // status itself.
  if (connected_) {
    mosquitto_disconnect_v5(mosq_, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
    mosquitto_loop_write(mosq_, 1);
  }
  connected_ = false;
  mosquitto_destroy(mosq_);
  mosq_ = nullptr;
  socketOpen_ = false;
  Log(false, "MQTT: publishing ended");
}

void MqttPublisher::Wait(int ms) {
  pollfd fd{wakeFd_, POLLIN, 0};
  if (::poll(&fd, 1, ms) > 0) {
    std::uint64_t n;
    [[maybe_unused]] auto got = ::read(wakeFd_, &n, sizeof n);
  }
}

void MqttPublisher::TryConnect() {
  // Cleared for the new attempt; otherwise ServeOnce would end it with the refusal of an earlier
  // one.
  refused_ = false;
  const int rc = mosquitto_connect_bind_v5(mosq_, address_.host.c_str(), address_.port,
                                           options_.keepAliveSeconds, nullptr, nullptr);
  if (rc == MOSQ_ERR_SUCCESS) {
    socketOpen_ = true;  // the broker's answer comes in Serve
    return;
  }
  ConnectionLost(rc);
}

void MqttPublisher::Serve() {
  Pump();
  if (const int rc = ServeOnce(mosq_, wakeFd_, refused_); rc != MOSQ_ERR_SUCCESS)
    ConnectionLost(rc);
}

// Hands what waits to the library: the retained topics that changed, events up to the in-flight
// limit, and spectra unless the connection is still busy writing earlier ones.
void MqttPublisher::Pump() {
  if (!connected_) return;
  // What is to be sent is taken out under the lock and published after its release, because
  // OnPublish and LogOnce take mutex_ and the library can call back from within a publish.
  std::vector<std::pair<std::string, Retained>> changed;
  std::deque<Spectrum> spectra;
  std::deque<Event> events;
  {
    std::lock_guard lock(mutex_);
    for (auto& [suffix, r] : retained_) {
      if (!r.dirty) continue;
      changed.emplace_back(suffix, r);
      // Cleared under the lock, so a value set during the publish below marks the entry again for
      // the next round.
      r.dirty = false;
    }
    spectra.swap(spectra_);
    // With 98 events unacknowledged, two more are taken; the rest wait in events_ until OnPublish
    // makes room.
    while (!events_.empty() && unacked_.size() + events.size() < kMaxInFlight) {
      events.push_back(std::move(events_.front()));
      events_.pop_front();
    }
  }
  for (const auto& [suffix, r] : changed) {
    const std::string topic = root_ + suffix;
    if (mosquitto_publish_v5(mosq_, nullptr, topic.c_str(), static_cast<int>(r.payload.size()),
                             r.payload.constData(), r.qos, true, nullptr) != MOSQ_ERR_SUCCESS) {
      std::lock_guard lock(mutex_);
      retained_[suffix].dirty = true;
    }
  }
  const std::string eventTopic = root_ + "event";
  while (!events.empty()) {
    Event& e = events.front();
    int mid = 0;
    if (mosquitto_publish_v5(mosq_, &mid, eventTopic.c_str(), static_cast<int>(e.payload.size()),
                             e.payload.constData(), 1, false, nullptr) != MOSQ_ERR_SUCCESS) {
      break;
    }
    std::lock_guard lock(mutex_);
    // Filing the id after the publish is early enough: the acknowledgement is read in ServeOnce,
    // later on this same thread.
    unacked_.emplace(mid, std::move(e));
    events.pop_front();
  }
  if (!events.empty()) {  // back to the front, in order
    std::lock_guard lock(mutex_);
    events_.insert(events_.begin(), std::make_move_iterator(events.begin()),
                   std::make_move_iterator(events.end()));
  }
  const std::string spectrumTopic = root_ + "spectrum";
  for (const Spectrum& s : spectra) {
    bool sent = false;
    // Once a spectrum leaves bytes unwritten, those after it are dropped while the bytes wait, so
    // a slow link loses spectra instead of piling them up.
    if (!mosquitto_want_write(mosq_)) {
      const QByteArray json = SpectrumJson(s);
      sent =
          mosquitto_publish_v5(mosq_, nullptr, spectrumTopic.c_str(), static_cast<int>(json.size()),
                               json.constData(), 0, false, nullptr) == MOSQ_ERR_SUCCESS;
    }
    std::lock_guard lock(mutex_);
    ++(sent ? status_.spectraSent : status_.spectraDropped);
  }
}

// Lets Run end before the stop deadline: events must be acknowledged, not just sent, and the
// library's own output written.
bool MqttPublisher::Flushed() {
  std::lock_guard lock(mutex_);
  for (const auto& [suffix, r] : retained_) {
    if (r.dirty) return false;
  }
  return events_.empty() && unacked_.empty() && !mosquitto_want_write(mosq_);
}

void MqttPublisher::ConnectionLost(int rc) {
  const bool was = connected_.exchange(false);
  socketOpen_ = false;
  const std::int64_t first = std::max(1, options_.firstRetryMs);
  // The delay doubles up to the maximum: a first delay of 1000 and a maximum of 5000 give 1000,
  // 2000, 4000, 5000, 5000. The inner max keeps a first delay above the maximum from shrinking:
  // 8000 stays 8000.
  retryMs_ = retryMs_ == 0 ? static_cast<int>(first)
                           : std::min(retryMs_ * 2, std::max(options_.maxRetryMs, retryMs_));
  nextTryMs_ = MonotonicMs() + retryMs_;
  if (stop_) return;
  const std::string words = MqttErrorWords(rc);
  // A refusal falls through both branches, because OnConnect has already logged it and put the
  // broker's reason into lastError.
  if (was) {
    Log(true,
        Format("MQTT: disconnected from %s: %s; trying again", Where().c_str(), words.c_str()));
  } else if (!refused_) {
    {
      std::lock_guard lock(mutex_);
      status_.lastError = words;
    }
    LogOnce(true, Format("MQTT: cannot connect to %s: %s; trying again every %d s at most",
                         Where().c_str(), words.c_str(), std::max(1, options_.maxRetryMs / 1000)));
  }
}

// Runs on the network thread, inside the library's read, when the broker answers. A refusal only
// sets refused_; ServeOnce turns that into an error, which leads to ConnectionLost and a later
// retry.
void MqttPublisher::OnConnect(int reason) {
  if (reason != 0) {
    refused_ = true;
    const std::string words = MqttRefusalWords(reason);
    {
      std::lock_guard lock(mutex_);
      status_.lastError = words;
    }
    LogOnce(true, Format("MQTT: the broker %s refused the connection: %s", Where().c_str(),
                         words.c_str()));
    return;
  }
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    // The broker may have restarted without its retained messages, or published the will on the
    // status topic after a lost connection, so every retained value is sent again.
    for (auto& [suffix, r] : retained_) r.dirty = true;
    ++status_.connects;
    status_.lastError.clear();
    loggedSinceConnect_.clear();
    dropped = status_.spectraDropped - spectraDroppedAtConnect_;
    spectraDroppedAtConnect_ = status_.spectraDropped;
    spectrumDropLogged_ = false;
    connected_ = true;
  }
  retryMs_ = 0;
  std::string text = Format("MQTT: connected to %s as %s", Where().c_str(), clientId_.c_str());
  if (dropped > 0)
    text += Format("; %llu spectra were dropped", static_cast<unsigned long long>(dropped));
  Log(false, text);
}

void MqttPublisher::OnPublish(int mid) {
  std::lock_guard lock(mutex_);
  // The library reports QoS 0 publishes and retained topics here too; their ids are not in
  // unacked_, so only events are counted.
  if (unacked_.erase(mid) > 0) ++status_.eventsSent;
}

void MqttPublisher::OnLibraryLog(int level, const char* text) {
  // The library's own errors say what OpenSSL found wrong with a certificate.
  if (level == MOSQ_LOG_ERR && text) LogOnce(true, std::string("MQTT: ") + text);
}

}  // namespace ostrimo::publish
