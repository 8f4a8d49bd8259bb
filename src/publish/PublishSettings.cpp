// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/PublishSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "config/RegistrySettings.h"
#include "platform/Format.h"

namespace ostrimo::publish {

using platform::Format;

namespace {

// Moves the publishing settings between a QSettings store and a plain struct, checks them, and
// reads the broker password from its own file. Saving and loading share one group and one set of
// keys, so what SavePublishSettings writes comes back unchanged in meaning.
// ValidatePublishSettings parses the URL first, because its TLS checks depend on the result, and
// looks at the files last. ReadPasswordFile stands apart and does its stricter checks each time
// the password is read. Failures come back as texts for the user.
std::string Text(QSettings& s, const char* key) {
  return s.value(QString::fromLatin1(key)).toString().toStdString();
}

// The INI file keeps no types: an explicit yes in any of the usual spellings.
bool Flag(QSettings& s, const char* key) {
  // A missing key gives an invalid QVariant, whose empty text means false.
  const QVariant v = s.value(QString::fromLatin1(key));
  const QString t = v.metaType().id() == QMetaType::QByteArray
                        ? QString::fromLatin1(v.toByteArray())
                        : v.toString();
  const QString x = t.trimmed().toLower();
  return x == "1" || x == "true" || x == "yes" || x == "on";
}

// Takes digits only, so a sign, a space or an empty text gives nullopt. Five characters at most
// keep the sum at 99999 or below, so the int cannot overflow before the range check: "01883" reads
// as 1883, "70000" is refused.
std::optional<int> PortOf(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// The colon is let through for IPv6 addresses. An empty host passes, so the caller tests for that
// itself.
bool HostCharactersGood(const std::string& host) {
  for (unsigned char c : host) {
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':')) return false;
  }
  return true;
}

// A file the program must read: "" when it can, else the reason.
std::string ReadableFile(const char* what, const std::string& path) {
  if (path.empty()) return {};
  struct stat st {};
  // stat() follows symbolic links, so a link to a regular file passes here, while ReadPasswordFile
  // refuses one.
  if (::stat(path.c_str(), &st) != 0) {
    return Format("the MQTT %s \"%s\" cannot be used: %s", what, path.c_str(),
                  std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return Format("the MQTT %s \"%s\" is not a regular file", what, path.c_str());
  }
  if (::access(path.c_str(), R_OK) != 0) {
    return Format("the MQTT %s \"%s\" cannot be read: %s", what, path.c_str(),
                  std::strerror(errno));
  }
  return {};
}

}  // namespace

PublishSettings LoadPublishSettings(QSettings& s) {
  // The group must be closed again before returning, or the caller's QSettings would go on
  // prefixing its keys with it.
  s.beginGroup(QString::fromLatin1(kSettingsGroup));
  PublishSettings v;
  // contains() is asked as well because Flag alone cannot tell a missing key from a stored "0".
  v.enabled = !s.contains(QString::fromLatin1(kKeyEnabled)) || Flag(s, kKeyEnabled);
  v.brokerUrl = Text(s, kKeyBroker);
  v.site = Text(s, kKeySite);
  v.instrument = Text(s, kKeyInstrument);
  v.user = Text(s, kKeyUser);
  v.passwordFile = Text(s, kKeyPasswordFile);
  v.caFile = Text(s, kKeyCaFile);
  v.certificateFile = Text(s, kKeyCertificateFile);
  v.keyFile = Text(s, kKeyKeyFile);
  v.insecure = Flag(s, kKeyInsecure);
  s.endGroup();
  return v;
}

PublishSettings LoadPublishSettings() {
  return LoadPublishSettings(*config::OpenSettingsStore());
}

void SavePublishSettings(QSettings& s, const PublishSettings& v) {
  s.beginGroup(QString::fromLatin1(kSettingsGroup));
  const auto put = [&s](const char* key, const std::string& text) {
    s.setValue(QString::fromLatin1(key), QString::fromStdString(text));
  };
  // Written even when off: a missing key would read back as on.
  put(kKeyEnabled, v.enabled ? "1" : "0");
  put(kKeyBroker, v.brokerUrl);
  put(kKeySite, v.site);
  put(kKeyInstrument, v.instrument);
  put(kKeyUser, v.user);
  put(kKeyPasswordFile, v.passwordFile);
  put(kKeyCaFile, v.caFile);
  put(kKeyCertificateFile, v.certificateFile);
  put(kKeyKeyFile, v.keyFile);
  put(kKeyInsecure, v.insecure ? "1" : "0");
  s.endGroup();
}

std::optional<BrokerAddress> ParseBrokerUrl(const std::string& url, std::string* error) {
  BrokerAddress a;
  std::string rest;
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
  } else if (url.starts_with("mqtts://")) {
    rest = url.substr(8);
    a.tls = true;
    a.port = kDefaultTlsPort;
  } else {
    *error = Format(
        "the MQTT broker \"%s\" is not a URL of the form mqtt://host:port or "
        "mqtts://host:port",
        url.c_str());
    return std::nullopt;
  }
  // Just one slash goes, so "host:1883/" is accepted, while "host/a" still holds a slash and is
  // refused below.
  if (rest.ends_with('/')) rest.pop_back();
  // This message leaves out the URL, which would repeat the password typed into it.
  if (rest.find('@') != std::string::npos) {
    *error =
        "the MQTT broker URL must not carry a user or password: set the user name and a "
        "password file instead";
    return std::nullopt;
  }
  std::string port;
  if (rest.starts_with('[')) {  // [IPv6]:port
    const size_t close = rest.find(']');
    if (close == std::string::npos) {
      *error = Format("the MQTT broker \"%s\" has an unclosed [", url.c_str());
      return std::nullopt;
    }
    a.host = rest.substr(1, close - 1);
    const std::string tail = rest.substr(close + 1);
    if (!tail.empty()) {
      // Clearing the host sends text such as "[::1]x" to the "no usable host" error below.
      if (tail[0] != ':') a.host.clear();
      port = tail.substr(1);
    }
  } else {
    // The last colon splits host and port, which is why an IPv6 address belongs in brackets.
    // Without a colon, substr(0, npos) yields the whole text.
    const size_t colon = rest.rfind(':');
    a.host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
  }
  if (a.host.empty() || !HostCharactersGood(a.host) || rest.find('/') != std::string::npos) {
    *error = Format("the MQTT broker \"%s\" names no usable host", url.c_str());
    return std::nullopt;
  }
  // The second test catches a colon with nothing after it: "host:" is an error, not a silent use
  // of the default port.
  if (!port.empty() || rest.ends_with(':')) {
    const auto p = PortOf(port);
    if (!p) {
      *error =
          Format("the MQTT broker \"%s\" has no port from 1 to 65535 after the colon", url.c_str());
      return std::nullopt;
    }
    a.port = *p;
  }
  return a;
}

std::string ValidatePublishSettings(const PublishSettings& v) {
  std::string error;
  const auto address = ParseBrokerUrl(v.brokerUrl, &error);
  if (!address) return error;
  if (!v.passwordFile.empty() && v.user.empty()) {
    return "an MQTT password file is set but no user name";
  }
  // keyFile needs no mention: a key without a certificate fails the next check, and one with a
  // certificate already fails this one.
  if (!address->tls && (!v.caFile.empty() || !v.certificateFile.empty() || v.insecure)) {
    return "the MQTT certificate settings need a broker URL that starts with mqtts://";
  }
  if (v.certificateFile.empty() != v.keyFile.empty()) {
    return "an MQTT client certificate needs its key file, and a key file its certificate";
  }
  for (const auto& [what, path] : {std::pair{"password file", v.passwordFile},
                                   {"CA file", v.caFile},
                                   {"client certificate", v.certificateFile},
                                   {"client key", v.keyFile}}) {
    if (auto e = ReadableFile(what, path); !e.empty()) return e;
  }
  return {};
}

std::optional<std::string> ReadPasswordFile(const std::string& path, std::string* error) {
  // Opened first and examined through the descriptor, so that the checks and the read concern the
  // same file even if the path is replaced in between. O_NOFOLLOW makes the open fail when the
  // last part of the path is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    *error = Format("the MQTT password file \"%s\" cannot be opened: %s", path.c_str(),
                    std::strerror(errno));
    return std::nullopt;
  }
  struct stat st {};
  std::string refusal;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refusal = Format("the MQTT password file \"%s\" is not a regular file", path.c_str());
  } else if (st.st_uid != ::geteuid()) {
    refusal = Format(
        "the MQTT password file \"%s\" is refused: it belongs to another user; "
        "it must be your own file",
        path.c_str());
  } else if ((st.st_mode & 077) != 0) {
    // The mask covers all group and other bits: 0600 and 0400 leave 0, while 0640 leaves 040 and
    // is refused.
    refusal = Format(
        "the MQTT password file \"%s\" is refused: other users may read or change it "
        "(mode %04o); make it private with: chmod 600 \"%s\"",
        path.c_str(), static_cast<unsigned>(st.st_mode & 07777), path.c_str());
  } else if (st.st_size > 4096) {
    refusal = Format("the MQTT password file \"%s\" is refused: it is longer than 4096 bytes",
                     path.c_str());
  }
  // The refusals share this exit so that the descriptor is closed for each of them.
  if (!refusal.empty()) {
    ::close(fd);
    *error = refusal;
    return std::nullopt;
  }
  std::string text(4097, '\0');
  ssize_t got = 0;
  size_t total = 0;
  // read() may deliver less than asked, so the loop runs until end of file (0), an error (-1) or a
  // full buffer. got keeps the last result, which tells an error from the end.
  while (total < text.size() && (got = ::read(fd, text.data() + total, text.size() - total)) > 0) {
    total += static_cast<size_t>(got);
  }
  ::close(fd);
  if (got < 0) {
    *error = Format("the MQTT password file \"%s\" cannot be read", path.c_str());
    return std::nullopt;
  }
  text.resize(total);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    *error = Format("the MQTT password file \"%s\" is empty", path.c_str());
    return std::nullopt;
  }
  // White space inside stays: "  a b\n" yields "a b".
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  return text;
}

}  // namespace ostrimo::publish
