#include "config/ConfigurationWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QLocale>
#include <atomic>
#include <cerrno>

#include "platform/SystemError.h"
#include "trace/TraceLog.h"

namespace ostrimo::config {

namespace {

std::atomic<DateTimeFormatter> g_formatter{nullptr};

std::string LocaleDateTimeText(const SystemTime& t) {
  const QDate date(t.year, t.month, t.day);
  const QTime time(t.hour, t.minute, t.second, t.milliseconds);
  if (!date.isValid() || !time.isValid()) return {};
  return QLocale().toString(QDateTime(date, time), QLocale::ShortFormat).toStdString();
}

// Writes all of text to path, replacing what the file held; 0 on success, else the errno of the
// failing call. The old contents are overwritten and the file is then cut to the new length:
// the result is the same as opening with O_TRUNC, but ext4 flushes a file that was truncated to
// zero and rewritten when it is closed, which made every save cost milliseconds.
int WriteWholeFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  auto fail = [fd] {
    const int err = errno;
    ::close(fd);
    return err;
  };
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    done += static_cast<size_t>(n);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail();
  // Only regular files have a length to cut; a device or pipe just takes the text.
  if (S_ISREG(st.st_mode) && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return fail();
  if (::close(fd) != 0) return errno;
  return 0;
}

}  // namespace

std::string DateTimeText(const SystemTime& time) {
  const DateTimeFormatter f = g_formatter.load();
  return f ? f(time) : LocaleDateTimeText(time);
}

void SetDateTimeFormatter(DateTimeFormatter formatter) {
  g_formatter.store(formatter);
}

std::string WriteConfigurationText(SensorConfiguration& config) {
  ConfigurationText out;
  out.Write("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n");
  out.Write("<ConfigurationData>\n");
  for (ConfigurationBlock* block : config.WriteOrder()) {
    block->Write(out);
    out.Write("\n");
  }
  out.Write("</ConfigurationData>\n");
  return out.Take();
}

int SaveConfiguration(SensorConfiguration& config) {
  const std::string text = WriteConfigurationText(config);
  const std::string& path = config.configurationParameters.Filename;
  // A failed write or close loses the file just as a failed open does, so all three report it.
  if (const int err = WriteWholeFile(path, text); err != 0) {
    trace::Log<trace::TraceFormatError>(config.owner, trace::StringId{168}, path.c_str());
    trace::Log<trace::TraceFormatMessage>(config.owner, platform::FromErrno(err));
    return 0;
  }
  trace::Log<trace::TraceFormatComment>(config.owner, trace::StringId{170}, path.c_str());
  return 1;
}

}  // namespace ostrimo::config
