// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real mosquitto broker on a free loopback port, run from a configuration file written here,
// and a subscriber on it (libmosquitto, its own network thread) that records what arrives.

#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrimo::test {

inline std::int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

inline void WriteText(const QString& path, const std::string& text) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// The child's chatter (broker warnings, openssl progress) would bury the test's own output.
inline void Quiet() {
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
}

// Runs a program with its arguments and waits; its exit status.
inline int RunProgram(std::vector<std::string> args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Quiet();
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline pid_t Spawn(std::vector<std::string> args, bool quiet = true) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (quiet) Quiet();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

class Broker {
 public:
  // extra: further configuration lines of the listener (password file, TLS files, ...).
  explicit Broker(std::string extra = "allow_anonymous true\n", bool persistence = false)
      : port_(FreePort()) {
    // Run as whoever runs the test: started by root, mosquitto would otherwise become the user
    // "mosquitto", who may not read the test's private folder.
    const passwd* me = ::getpwuid(::getuid());
    std::string conf =
        "per_listener_settings false\nuser " + std::string(me ? me->pw_name : "root") + "\n";
    conf += "listener " + std::to_string(port_) + " 127.0.0.1\n" + extra;
    conf += persistence ? "persistence true\npersistence_location " + Dir() + "/\n"
                        : "persistence false\n";
    conf += "log_dest file " + Dir() + "/broker.log\n";
    WriteText(dir_.filePath("mosquitto.conf"), conf);
  }
  ~Broker() { Stop(); }

  std::string Dir() const { return dir_.path().toStdString(); }
  int Port() const { return port_; }
  std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

  // Starts the broker and waits until it accepts connections.
  bool Start() {
    pid_ = Spawn({"/usr/sbin/mosquitto", "-c", Dir() + "/mosquitto.conf"});
    for (int i = 0; i < 500; ++i) {
      if (Accepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Ends it as a service manager would (it saves its persistent state).
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void Pause() { ::kill(pid_, SIGSTOP); }
  void Resume() { ::kill(pid_, SIGCONT); }

 private:
  QTemporaryDir dir_;
  int port_;
  pid_t pid_ = -1;
};

struct Message {
  std::string topic;
  std::string payload;
  bool retained;
  int qos;
  std::int64_t micros;  // arrival on the steady clock
};

class Subscriber {
 public:
  // A persistent session (cleanSession false) keeps QoS 1 messages while it is away.
  Subscriber(int port, const std::string& filter, const std::string& id = {},
             bool cleanSession = true, const std::string& user = {},
             const std::string& password = {})
      : filter_(filter) {
    mosquitto_lib_init();
    m_ = mosquitto_new(id.empty() ? nullptr : id.c_str(), cleanSession, this);
    if (!user.empty()) mosquitto_username_pw_set(m_, user.c_str(), password.c_str());
    mosquitto_reconnect_delay_set(m_, 1, 1, false);
    mosquitto_connect_callback_set(m_, [](mosquitto* m, void* self, int rc) {
      if (rc == 0)
        mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(), 1);
    });
    mosquitto_message_callback_set(m_, [](mosquitto*, void* self, const mosquitto_message* msg) {
      static_cast<Subscriber*>(self)->Add(msg);
    });
    mosquitto_connect(m_, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_);
  }
  ~Subscriber() {
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, true);
    mosquitto_destroy(m_);
  }

  std::vector<Message> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<Message> On(const std::string& topic) {
    std::vector<Message> out;
    for (auto& m : Messages()) {
      if (m.topic == topic) out.push_back(m);
    }
    return out;
  }
  // The latest payload on topic, or "" when none came.
  std::string Last(const std::string& topic) {
    auto on = On(topic);
    return on.empty() ? std::string() : on.back().payload;
  }
  // Waits up to ms for a condition on the messages.
  bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool WaitForPayload(const std::string& topic, const std::string& payload, int ms = 5000) {
    return WaitFor([&] { return Last(topic) == payload; }, ms);
  }

 private:
  void Add(const mosquitto_message* msg) {
    std::lock_guard lock(mutex_);
    messages_.push_back(
        {msg->topic,
         std::string(static_cast<const char*>(msg->payload), static_cast<size_t>(msg->payloadlen)),
         msg->retain, msg->qos, NowMicros()});
  }

  std::string filter_;
  mosquitto* m_ = nullptr;
  std::mutex mutex_;
  std::vector<Message> messages_;
};

}  // namespace ostrimo::test
