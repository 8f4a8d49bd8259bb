// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads configuration files with expat: start elements are offered to the blocks of a
// SensorConfiguration in reader order. Used on the thread that owns the configuration.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "config/SensorConfiguration.h"
#include "platform/SystemError.h"

namespace ostrimo::config {

// At most this many bytes of a file are read.
inline constexpr size_t kMaxConfigurationBytes = 20000;

// The part of a file's text that is parsed: up to the first "/ConfigurationData" and 20 more
// characters, or all of it when the name does not occur (such a text never loads).
std::string_view CutConfigurationText(std::string_view text);

// The element trace of one read stops after this many characters of trace text; one line then
// says that the rest was left out. Deeply nested text would otherwise trace its depth again on
// every line.
inline constexpr size_t kMaxReadTraceCharacters = 64 * 1024;

class ConfigurationReader final : public ReadContext {
 public:
  // quiet: nothing is traced (element trace, unknown elements, unreadable values).
  explicit ConfigurationReader(SensorConfiguration& config, bool quiet = false);

  // Parses the whole text in one final call; false on a parse error (or when no parser could be
  // made), with ErrorLine and ErrorText telling why.
  bool Parse(std::string_view text);
  int ErrorLine() const { return errorLine_; }
  const std::string& ErrorText() const { return errorText_; }
  // How many attribute values were reported as unreadable.
  int UnreadableValues() const { return unreadable_; }

  QObject* Owner() const override { return config_.owner; }
  bool Quiet() const override { return quiet_; }
  void ReportUnreadable(std::string_view element, const Attribute& attribute) override;

 private:
  static void OnStart(void* self, const char* name, const char** attributes);
  static void OnEnd(void* self, const char* name);
  void Start(const char* name, const char** attributes);
  void End(const char* name);
  void TraceElement(std::string_view name, bool closing);
  int LineOf(const Attribute& attribute) const;

  SensorConfiguration& config_;
  bool quiet_ = false;
  bool trace_ = false;
  size_t traced_ = 0;  // characters of element trace so far
  int depth_ = 0;
  AttributeList attributes_;  // reused from element to element
  void* parser_ = nullptr;    // the parser while Parse runs
  std::string_view text_;     // the text while Parse runs
  int unreadable_ = 0;
  int errorLine_ = 0;
  std::string errorText_;
};

// Parses text (already read and cut) into config; traces go to config.owner. On a parse error
// traces the error and, when report is true, also shows it to the user; returns 0. Returns 1 on
// success. fileName is used only in messages.
int LoadConfiguration(SensorConfiguration& config, std::string_view fileName, std::string_view text,
                      bool report);

// Reads a configuration file as the configuration page loads one: opens it without waiting (a
// FIFO or a device never blocks the caller), takes regular files only (anything else is traced
// and, when report is set, shown as "not a configuration file"), traces the reading, reads at
// most kMaxConfigurationBytes, cuts and parses the text. 1 on success, 0 on failure;
// on an open or read failure *error (when given) receives the system error code.
int LoadConfigurationFile(SensorConfiguration& config, const std::string& fileName, bool report,
                          platform::ErrorCode* error = nullptr);

// Why a load failed, as the user reads it.
struct LoadProblem {
  bool opened = false;  // the file was opened (reading or parsing failed)
  std::string text;     // the system's text for an open or read error, "line N: text" for a
                        // parse error
};
int LoadConfigurationFile(SensorConfiguration& config, const std::string& fileName, bool report,
                          platform::ErrorCode* error, LoadProblem* problem);

// Shows the text of a parse error to the user (a message box with an error icon). By default it
// is printed on standard error; the GUI replaces it at start-up. Null restores the default.
using ParseErrorReporter = std::function<void(const std::string& message)>;
void SetParseErrorReporter(ParseErrorReporter reporter);

}  // namespace ostrimo::config
