// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/MqttLink.h"

#include <mosquitto.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace ostrimo::publish {

// Gathers the libmosquitto steps its clients share: preparing a handle, running one network round
// on it and wording its codes. SetCredentials has to run before the handle connects, and ServeOnce
// is then called again and again until it returns an error. MonotonicMs counts from an arbitrary
// start, so its values serve only for differences.
std::int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string MqttErrorWords(int rc) {
  // The words depend on errno as it is now, so no other system call may come between the failure
  // and this.
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  if (rc == MOSQ_ERR_TLS) {
    return "the TLS handshake failed: the broker's certificate is not signed by a trusted "
           "authority (see the CA file setting) or does not name this host";
  }
  std::string words = mosquitto_strerror(rc);
  if (words.ends_with('.')) words.pop_back();  // the log line goes on after it
  return words;
}

std::string MqttRefusalWords(int reason) {
  return reason >= 128 ? mosquitto_reason_string(reason) : mosquitto_connack_string(reason);
}

int SetCredentials(mosquitto* m, const PublishSettings& settings, const std::string& password,
                   bool tls) {
  int rc = MOSQ_ERR_SUCCESS;
  if (!settings.user.empty()) {
    rc = mosquitto_username_pw_set(m, settings.user.c_str(),
                                   password.empty() ? nullptr : password.c_str());
  }
  if (rc != MOSQ_ERR_SUCCESS || !tls) return rc;
  const auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  // The library needs a CA file or a CA directory, so the directory is given only when no file is
  // set.
  rc = mosquitto_tls_set(m, orNull(settings.caFile),
                         settings.caFile.empty() ? "/etc/ssl/certs" : nullptr,
                         orNull(settings.certificateFile), orNull(settings.keyFile), nullptr);
  if (rc == MOSQ_ERR_SUCCESS && settings.insecure) {
    // Explicitly asked for: neither the chain nor the host name is checked.
    mosquitto_tls_opts_set(m, 0, nullptr, nullptr);
    mosquitto_tls_insecure_set(m, true);
  }
  return rc;
}

int ServeOnce(mosquitto* m, int wakeFd, bool refused) {
  const int sock = mosquitto_socket(m);
  if (sock < 0) return MOSQ_ERR_NO_CONN;
  // POLLOUT is asked for only while the library has bytes waiting; an idle socket is nearly always
  // writable and would end each poll at once.
  pollfd fds[2] = {{wakeFd, POLLIN, 0},
                   {sock, static_cast<short>(POLLIN | (mosquitto_want_write(m) ? POLLOUT : 0)), 0}};
  if (::poll(fds, 2, 1000) < 0 && errno != EINTR) return MOSQ_ERR_SUCCESS;
  if (fds[0].revents & POLLIN) {
    // Reading an eventfd takes its count back to zero; otherwise the next poll would return at
    // once.
    std::uint64_t n;
    [[maybe_unused]] auto got = ::read(wakeFd, &n, sizeof n);
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) rc = mosquitto_loop_read(m, 100);
  if (rc == MOSQ_ERR_SUCCESS && (fds[1].revents & POLLOUT)) rc = mosquitto_loop_write(m, 100);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(m);
  // refused was passed by value, so a refusal that arrives in this round's read takes effect here
  // only at the next call.
  if (rc == MOSQ_ERR_SUCCESS && refused) rc = MOSQ_ERR_CONN_REFUSED;
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(m) < 0) rc = MOSQ_ERR_CONN_LOST;
  return rc;
}

}  // namespace ostrimo::publish
