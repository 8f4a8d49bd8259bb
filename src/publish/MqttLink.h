// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the publisher and the subscriber share of a libmosquitto connection: the credentials and
// TLS set from the user's settings, one round of the network loop, and the library's codes in
// words. Called on the network thread of the client that owns the mosquitto handle.

#include <cstdint>
#include <string>

#include "publish/PublishSettings.h"

struct mosquitto;

namespace ostrimo::publish {

std::int64_t MonotonicMs();
// A library return code in words, for a log line that goes on after it.
std::string MqttErrorWords(int rc);
// A CONNACK's reason: MQTT 5 codes from 128, or the older protocol's codes below.
std::string MqttRefusalWords(int reason);
// Sets the user name and password, and TLS for an mqtts:// broker: the broker's certificate is
// verified against the CA file (or the system's authorities) unless the settings say insecure.
// Returns the library's code.
int SetCredentials(mosquitto* m, const PublishSettings& settings, const std::string& password,
                   bool tls);
// Waits up to a second for the socket or the wake descriptor, then reads, writes and keeps the
// connection alive. MOSQ_ERR_SUCCESS while the connection stands, else the reason it is lost.
int ServeOnce(mosquitto* m, int wakeFd, bool refused);

}  // namespace ostrimo::publish
