// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigurationPreview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/ConfigStrings.h"
#include "config/ConfigurationReader.h"
#include "config/SensorConfiguration.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "platform/SystemError.h"
#include "trace/TraceEvent.h"

namespace ostrimo::config {

namespace {

// The start of a configuration file: an XML declaration within its first 100 bytes, and at
// least 20 bytes of them.
constexpr size_t kHeadBytes = 100;
constexpr size_t kLeastHeadBytes = 20;

ConfigurationPreview NotAConfiguration() {
  return {{}, platform::StringOrEmpty(kIdPreviewNotAConfiguration), false};
}

bool IsRegularFile(const struct stat& st) {
  return S_ISREG(st.st_mode);
}

// Reads up to max bytes from the start; false on a read error.
bool ReadHead(int fd, size_t max, std::string& out) {
  out.resize(max);
  size_t done = 0;
  while (done < max) {
    const ssize_t n = ::pread(fd, out.data() + done, max - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return true;
}

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

ConfigurationPreview PreviewConfigurationFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !IsRegularFile(st)) {
    return NotAConfiguration();
  }
  // Without waiting: the name may have become a FIFO since it was looked at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return {{}, trace::ErrorMessageText(platform::FromErrno(errno)), true};
  }
  FileCloser closer{fd};
  if (::fstat(fd, &st) != 0 || !IsRegularFile(st)) return NotAConfiguration();
  std::string text;
  if (!ReadHead(fd, kHeadBytes, text) || text.size() < kLeastHeadBytes ||
      text.find("<?") == std::string::npos) {
    return NotAConfiguration();
  }
  if (!ReadHead(fd, kMaxConfigurationBytes, text)) return NotAConfiguration();

  SensorConfiguration configuration;
  ConfigurationReader reader(configuration, true);
  if (!reader.Parse(CutConfigurationText(text))) {
    return {{},
            platform::FormatRuntime(platform::StringOrEmpty(kIdFileErrorLine), reader.ErrorLine(),
                                    reader.ErrorText().c_str()),
            true};
  }
  const auto& identity = configuration.configurationParameters;
  return {identity.DateTime, identity.Description, false};
}

}  // namespace ostrimo::config
