// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per-user settings (debug switches, log limit, last file) under the application key. A value is
// named by a path string from the string table, such as "Debug\Log Message Limit": the part after
// the last backslash is the value name, the part before it a key path below the application key
// ("Software\Morvik\Ostrimo"); a path that begins with a backslash starts at the top of the
// user's settings instead. The store is QSettings (organisation "Morvik", application "Ostrimo",
// INI format, user scope). Safe on any thread; each access opens the store afresh.

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigStrings.h"
#include "platform/SystemError.h"

class QSettings;

namespace ostrimo::config {

// Strings are read only when they fit in this many bytes with a terminator.
inline constexpr size_t kMaxRegistryStringBytes = 256;

// The store every setting lives in.
std::unique_ptr<QSettings> OpenSettingsStore();

// The store's key of a value path ("Debug\Log Message Limit" becomes "Debug/Log Message Limit"),
// or nullopt when the path lies outside the application key.
std::optional<QString> SettingsKey(std::string_view valuePath);

class RegistryIntValue {
 public:
  explicit RegistryIntValue(int pathId) : pathId_(pathId) {}
  // The stored value when it exists and is a 32-bit integer, else defaultValue. Creates nothing.
  int Read(int defaultValue);
  // Stores value as an integer, creating the key path as needed; false on failure.
  bool Write(int value);
  int value = 0;  // the value last read or written

 private:
  int pathId_;
};

class RegistryStringValue {
 public:
  explicit RegistryStringValue(int pathId) : pathId_(pathId) {}
  // The stored text when it exists, is a string and fits kMaxRegistryStringBytes with its
  // terminator, else defaultValue. Creates nothing.
  std::string Read(const std::string& defaultValue = {});
  bool Write(std::string_view text);
  std::string value;

 private:
  int pathId_;
};

// The error code of the last failed access on this thread (kErrorSuccess after a good one).
platform::ErrorCode LastRegistryError();

}  // namespace ostrimo::config
