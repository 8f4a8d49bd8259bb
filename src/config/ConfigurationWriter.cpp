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

// Writes all of text to fd; 0 on success, else the errno of the failing call.
int WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A device or pipe named as the file just takes the text.
int WriteInPlace(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = WriteAll(fd, text);
  if (::close(fd) != 0 && err == 0) return errno;
  return err;
}

// A new file beside path that nobody else has made: O_EXCL never opens an existing file.
int CreateBeside(const std::string& path, std::string& name) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".save-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Replaces the file at path by text, all or nothing: the text goes into a new file in the same
// folder, which is then renamed over the old one. A save that fails part-way (full disk, file
// size limit) leaves the old file as it was. A link is followed, so the file it names is the one
// replaced, and an existing file keeps its permission bits. 0 on success, else the errno of the
// failing call.
int WriteWholeFile(const std::string& given, const std::string& text) {
  std::string path = given;
  if (char* real = ::realpath(given.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(path, text);

  std::string temporary;
  const int fd = CreateBeside(path, temporary);
  if (fd < 0) return errno;
  int err = WriteAll(fd, text);
  if (err == 0 && exists && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary.c_str());
  return err;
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
