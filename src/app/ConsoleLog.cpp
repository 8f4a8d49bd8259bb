// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConsoleLog.h"

#include <sys/stat.h>

#include <QtGlobal>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/Format.h"
#include "trace/TraceEvent.h"

namespace ostrimo::app {

namespace {

// Each printed line is assembled in one string and handed to its stream by a single fwrite and a
// flush. PrintTraceLine and the Qt message handler only choose a priority and pass their text on
// to PrintLine, which asks IsJournalStream whether that priority has to be written as a prefix.
// The journal check is made afresh for each line, and nothing is kept between calls.
struct StreamId {
  unsigned long long device = 0, inode = 0;
};

// JOURNAL_STREAM's "device:inode", both decimal; none when unset or malformed.
std::optional<StreamId> JournalStream() {
  const char* env = std::getenv("JOURNAL_STREAM");
  if (!env) return std::nullopt;
  const std::string_view text(env);
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  StreamId id;
  const char* end = text.data() + text.size();
  auto [p, e] = std::from_chars(text.data(), text.data() + colon, id.device);
  // from_chars stops at the first character that is not a digit, so the end pointer is compared
  // too: "8:12345" gives device 8 and inode 12345, while "8x:12345" stops at the x and gives none.
  if (e != std::errc() || p != text.data() + colon) return std::nullopt;
  auto [q, f] = std::from_chars(text.data() + colon + 1, end, id.inode);
  if (f != std::errc() || q != end) return std::nullopt;
  return id;
}

}  // namespace

// The variable is inherited by whatever a service starts, so it is compared with the stream
// itself: output redirected elsewhere is not the journal.
bool IsJournalStream(std::FILE* stream) {
  const auto journal = JournalStream();
  struct stat st {};
  // The null test has to come before fileno, which needs a real stream.
  if (!journal || !stream || ::fstat(::fileno(stream), &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == journal->device &&
         static_cast<unsigned long long>(st.st_ino) == journal->inode;
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  // The stamp takes 20 characters with a four-digit year, blank at the end included, so 32 are
  // enough; n leaves out the terminating null.
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return std::string(text, n);
}

void PrintLine(std::FILE* stream, Priority priority, std::string_view text, bool stamped) {
  std::string line;
  std::string prefix;
  if (IsJournalStream(stream)) prefix = platform::Format("<%d>", static_cast<int>(priority));
  line += prefix;
  if (stamped) line += TimeStamp();
  // The journal takes every line of a text as an entry of its own, each with its priority.
  for (const char c : text) {
    line += c;
    // Off the journal the prefix is empty and this adds nothing. On it, "a\nb" as an error becomes
    // "<3>a\n<3>b"; the time stamp stands on the first line only.
    if (c == '\n') line += prefix;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

void PrintTraceLine(std::FILE* stream, const trace::TraceEvent& event) {
  Priority priority = Priority::Info;
  // Errors are tested first, so a data trace that is also an error keeps the error priority.
  if (event.IsError()) {
    priority = Priority::Error;
  } else if (event.Kind() == trace::TraceKind::Data ||
             event.Kind() == trace::TraceKind::FormatData) {
    priority = Priority::Debug;
  }
  PrintLine(stream, priority, event.Line(), false);
}

void InstallQtMessageLines() {
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    Priority priority = Priority::Info;
    switch (type) {
      case QtDebugMsg:
        priority = Priority::Debug;
        break;
      case QtWarningMsg:
        priority = Priority::Warning;
        break;
      case QtCriticalMsg:
      case QtFatalMsg:
        priority = Priority::Error;
        break;
      case QtInfoMsg:
        break;
    }
    PrintLine(stderr, priority, message.toStdString(), true);
    // PrintLine has flushed by now, so the message is out before the process ends.
    if (type == QtFatalMsg) std::abort();
  });
}

}  // namespace ostrimo::app
