// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user settings of publishing to an MQTT broker (group "MQTT" of the settings store),
// their validation, and the password file. Plain values and free functions; any thread.

#include <QString>
#include <optional>
#include <string>

class QSettings;

namespace ostrimo::publish {

// Keys of the settings store, below the group "MQTT".
inline constexpr const char* kSettingsGroup = "MQTT";
inline constexpr const char* kKeyEnabled = "Publish";
inline constexpr const char* kKeyBroker = "Broker";
inline constexpr const char* kKeySite = "Site";
inline constexpr const char* kKeyInstrument = "Instrument";
inline constexpr const char* kKeyUser = "User";
inline constexpr const char* kKeyPasswordFile = "Password File";
inline constexpr const char* kKeyCaFile = "CA File";
inline constexpr const char* kKeyCertificateFile = "Certificate File";
inline constexpr const char* kKeyKeyFile = "Key File";
inline constexpr const char* kKeyInsecure = "Insecure";

inline constexpr int kDefaultPort = 1883;
inline constexpr int kDefaultTlsPort = 8883;

// What the user set; empty texts are "not set". The password itself is never part of it.
struct PublishSettings {
  // The user's switch; a store without it (written before there was one) publishes when it names
  // a broker.
  bool enabled = true;
  std::string brokerUrl{};  // mqtt://host[:port] or mqtts://host[:port]; empty: publishing off
  std::string site{};
  std::string instrument{};  // empty: "sn" and the controller's serial number
  std::string user{};
  std::string passwordFile{};
  std::string caFile{};  // mqtts: the authorities to trust; empty: the system's
  std::string certificateFile{};
  std::string keyFile{};
  bool insecure = false;  // mqtts: accept any broker certificate (explicit choice only)

  bool operator==(const PublishSettings&) const = default;
};

// A broker URL taken apart.
struct BrokerAddress {
  std::string host{};
  int port = kDefaultPort;
  bool tls = false;
};

// Publishing is switched on and names a broker.
inline bool PublishingOn(const PublishSettings& values) {
  return values.enabled && !values.brokerUrl.empty();
}

// Reads group "MQTT" of settings (missing values stay empty / false).
PublishSettings LoadPublishSettings(QSettings& settings);
// The same from the program's own settings store.
PublishSettings LoadPublishSettings();
// Writes every value (the password file's name only, never a password).
void SavePublishSettings(QSettings& settings, const PublishSettings& values);

// The broker's address, or nullopt with *error set to a text for the user.
std::optional<BrokerAddress> ParseBrokerUrl(const std::string& url, std::string* error);

// Checks everything that can be checked without the broker; empty when good, else the first
// problem in words. Files are checked for existence and readability here, the password file's
// owner and permissions in ReadPasswordFile.
std::string ValidatePublishSettings(const PublishSettings& values);

// The password from a file that the user owns and nobody else may read or write (a mode such as
// 0600 or 0400). Leading and trailing white space (a final newline) is not part of it.
// nullopt with *error set otherwise; the error text never contains the password.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string* error);

}  // namespace ostrimo::publish
