// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/RegistrySettings.h"

#include <QSettings>
#include <climits>

#include "platform/StringTable.h"

namespace ostrimo::config {

namespace {

thread_local platform::ErrorCode t_lastError = platform::kErrorSuccess;

// The INI file keeps no types, so integers are stored in a form no string takes: QSettings
// writes a byte array as "@ByteArray(...)" and escapes a string that begins with "@". A value
// read back as a byte array was written as an integer; one read back as a string was not.
QVariant IntegerVariant(int value) {
  return QVariant(QByteArray::number(value));
}

std::optional<int> IntegerOf(const QVariant& v) {
  if (v.metaType().id() != QMetaType::QByteArray) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toByteArray().trimmed().toLongLong(&ok);
  if (!ok || n < INT_MIN || n > INT_MAX) return std::nullopt;
  return static_cast<int>(n);
}

platform::ErrorCode ErrorOf(QSettings::Status status) {
  switch (status) {
    case QSettings::NoError:
      return platform::kErrorSuccess;
    case QSettings::AccessError:
      return platform::kErrorAccessDenied;
    case QSettings::FormatError:
      return platform::kErrorBadFormat;
  }
  return platform::kErrorGenFailure;
}

// Opens the store and finds the key of a path id; sets the last error when there is none.
std::optional<QString> KeyOf(int pathId) {
  const char* path = platform::LoadString(pathId);
  std::optional<QString> key = path ? SettingsKey(path) : std::nullopt;
  if (!key) t_lastError = platform::kErrorFileNotFound;
  return key;
}

bool Store(const QString& key, const QVariant& v) {
  auto settings = OpenSettingsStore();
  settings->setValue(key, v);
  settings->sync();
  t_lastError = ErrorOf(settings->status());
  return t_lastError == platform::kErrorSuccess;
}

std::optional<QVariant> Load(const QString& key) {
  auto settings = OpenSettingsStore();
  if (!settings->contains(key)) {
    t_lastError = platform::kErrorFileNotFound;
    return std::nullopt;
  }
  t_lastError = platform::kErrorSuccess;
  return settings->value(key);
}

}  // namespace

std::unique_ptr<QSettings> OpenSettingsStore() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Morvik"), QStringLiteral("Ostrimo"));
}

std::optional<QString> SettingsKey(std::string_view valuePath) {
  std::string_view path = valuePath;
  if (path.starts_with('\\')) {
    // Relative to the top of the user's settings: only paths below the application key exist.
    path.remove_prefix(1);
    const std::string_view app = platform::StringOrEmpty(kIdApplicationKey);
    const QString head = QString::fromUtf8(path.substr(0, app.size()));
    if (path.size() <= app.size() || path[app.size()] != '\\' ||
        head.compare(QString::fromUtf8(app), Qt::CaseInsensitive) != 0)
      return std::nullopt;
    path.remove_prefix(app.size() + 1);
  }
  QString key = QString::fromUtf8(path);
  key.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A path ending in a backslash names the key's default value.
  if (key.isEmpty() || key.endsWith(QLatin1Char('/'))) key += QStringLiteral("(Default)");
  return key;
}

int RegistryIntValue::Read(int defaultValue) {
  value = defaultValue;
  const auto key = KeyOf(pathId_);
  if (!key) return value;
  const auto stored = Load(*key);
  if (!stored) return value;
  if (const auto n = IntegerOf(*stored)) {
    value = *n;
  } else {
    t_lastError = platform::kErrorInvalidParameter;  // not a 32-bit integer
  }
  return value;
}

bool RegistryIntValue::Write(int v) {
  value = v;
  const auto key = KeyOf(pathId_);
  return key && Store(*key, IntegerVariant(v));
}

std::string RegistryStringValue::Read(const std::string& defaultValue) {
  value = defaultValue;
  const auto key = KeyOf(pathId_);
  if (!key) return value;
  const auto stored = Load(*key);
  if (!stored) return value;
  if (stored->metaType().id() != QMetaType::QString) {
    t_lastError = platform::kErrorInvalidParameter;  // not a string
    return value;
  }
  std::string text = stored->toString().toStdString();
  if (text.size() + 1 > kMaxRegistryStringBytes) {
    t_lastError = platform::kErrorInvalidParameter;  // does not fit
    return value;
  }
  value = std::move(text);
  return value;
}

bool RegistryStringValue::Write(std::string_view text) {
  value.assign(text);
  const auto key = KeyOf(pathId_);
  return key && Store(*key, QVariant(QString::fromStdString(value)));
}

platform::ErrorCode LastRegistryError() {
  return t_lastError;
}

}  // namespace ostrimo::config
