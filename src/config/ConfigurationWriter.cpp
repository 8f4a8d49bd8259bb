// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigurationWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QLocale>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "config/ConfigStrings.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "trace/TraceLog.h"

namespace ostrimo::config {

namespace {

// Null stands for the built-in locale formatting, so DateTimeText works before any formatter has
// been set.
std::atomic<DateTimeFormatter> g_formatter{nullptr};

// An all-zero time stamp has month 0 and day 0, which is no valid QDate, so a stamp that was not
// set gives an empty text.
std::string LocaleDateTimeText(const SystemTime& t) {
  const QDate date(t.year, t.month, t.day);
  const QTime time(t.hour, t.minute, t.second, t.milliseconds);
  if (!date.isValid() || !time.isValid()) return {};
  return QLocale().toString(QDateTime(date, time), QLocale::ShortFormat).toStdString();
}

}  // namespace

std::string DateTimeText(const SystemTime& time) {
  // Loaded once, so that the test and the call see the same pointer even when another thread
  // stores null in between.
  const DateTimeFormatter f = g_formatter.load();
  return f ? f(time) : LocaleDateTimeText(time);
}

void SetDateTimeFormatter(DateTimeFormatter formatter) {
  g_formatter.store(formatter);
}

// The configuration is not const because each block's Write may change its own block.
std::string WriteConfigurationText(SensorConfiguration& config) {
  ConfigurationText out;
  out.Write("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n");
  out.Write("<ConfigurationData>\n");
  for (ConfigurationBlock* block : config.WriteOrder()) {
    // The result of Write is not looked at, so the line end follows for each of the twelve blocks.
    block->Write(out);
    out.Write("\n");
  }
  out.Write("</ConfigurationData>\n");
  return out.Take();
}

int SaveConfiguration(SensorConfiguration& config, bool followLink) {
  // The whole text is built before the file is touched.
  const std::string text = WriteConfigurationText(config);
  const std::string& path = config.configurationParameters.Filename;
  // A failed write or close loses the file just as a failed open does, so all three report it.
  if (const int err = platform::ReplaceWholeFile(path, text, followLink); err != 0) {
    // Two traces are made: the first names the file, the second gives the system's reason,
    // converted from the errno value.
    trace::Log<trace::TraceFormatError>(config.owner, trace::StringId{kIdCreateOutputFailed},
                                        path.c_str());
    trace::Log<trace::TraceFormatMessage>(config.owner, platform::FromErrno(err));
    return 0;
  }
  trace::Log<trace::TraceFormatComment>(config.owner, trace::StringId{kIdSavedConfiguration},
                                        path.c_str());
  return 1;
}

}  // namespace ostrimo::config
