// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/FirmwareImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cctype>
#include <cerrno>
#include <numeric>
#include <string_view>

#include "platform/Format.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using namespace platform;

std::uint32_t FirmwareImage::Checksum() const {
  return std::accumulate(bytes.begin(), bytes.begin() + length, std::uint32_t{0});
}

namespace {

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::uint32_t HexValue(std::string_view digits) {
  std::uint32_t v = 0;
  for (char c : digits) {
    const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    v = v * 16 + static_cast<std::uint32_t>(d <= '9' ? d - '0' : d - 'a' + 10);
  }
  return v;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// The dump tool prints a byte as itself when it is printable ASCII, otherwise as a full stop.
char Rendering(std::uint8_t b) {
  return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
}

struct DataLine {
  std::uint32_t address = 0;
  std::uint8_t values[16];
  std::uint32_t count = 0;
};

// Reads the byte groups after the address: runs of 2 to 8 hex digits (whole bytes) one blank
// apart, every group but the last of a line holding four bytes, sixteen bytes at most.
bool ReadGroups(std::string_view line, DataLine& out, std::size_t& pos) {
  bool lastGroupShort = false;
  while (pos < line.size() && IsHex(line[pos])) {
    const std::size_t start = pos;
    while (pos < line.size() && IsHex(line[pos])) ++pos;
    const std::size_t digits = pos - start;
    if (lastGroupShort || digits % 2 != 0 || digits > 8 || out.count + digits / 2 > 16) {
      return false;
    }
    for (std::size_t i = start; i < pos; i += 2) {
      out.values[out.count++] = static_cast<std::uint8_t>(HexValue(line.substr(i, 2)));
    }
    lastGroupShort = digits < 8;
    // One blank leads to the next group, two or more to the ASCII column.
    if (pos + 1 < line.size() && line[pos] == ' ' && IsHex(line[pos + 1])) ++pos;
  }
  return out.count > 0;
}

// A data line of a section dump: a blank, the hexadecimal address, one blank, the byte groups
// and, after two or more blanks, the bytes' ASCII rendering. Anything else is no data line.
bool ReadDataLine(std::string_view line, DataLine& out) {
  std::size_t pos = 0;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  if (pos == 0) return false;
  const std::size_t addressStart = pos;
  while (pos < line.size() && IsHex(line[pos])) ++pos;
  const std::size_t addressDigits = pos - addressStart;
  if (addressDigits == 0 || addressDigits > 8 || pos >= line.size() || line[pos] != ' ') {
    return false;
  }
  out.address = HexValue(line.substr(addressStart, addressDigits));
  out.count = 0;
  ++pos;
  if (!ReadGroups(line, out, pos)) return false;
  const std::string_view ascii = line.substr(pos);
  if (ascii.empty()) return true;
  if (!ascii.starts_with("  ")) return false;
  std::string rendering;
  for (std::uint32_t i = 0; i < out.count; ++i) rendering += Rendering(out.values[i]);
  return Trim(ascii) == Trim(rendering);
}

bool IsSectionHeading(std::string_view line) {
  constexpr std::string_view kHeading = "Contents of section ";
  return line.starts_with(kHeading) && line.size() > kHeading.size() + 1 && line.ends_with(':');
}

// Shows a line of an unknown file in the log: no control characters, no more than a screen's
// width.
std::string Printable(std::string_view line) {
  std::string shown;
  for (char c : line.substr(0, 80)) shown += Rendering(static_cast<std::uint8_t>(c));
  return shown;
}

}  // namespace

ErrorCode ParseFirmwareText(const std::string& text, FirmwareImage& image, QObject* log) {
  image = FirmwareImage();
  std::uint32_t last = 0;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = TrimRight(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || IsSectionHeading(line)) continue;
    if (line.find("file format") != std::string::npos) {
      trace::Log<trace::TraceComment>(log, line);
      continue;
    }
    DataLine data;
    // Any other text is not a dump: flashing what a letter's hex-looking words spell would
    // leave the controller without working firmware.
    if (!ReadDataLine(line, data)) {
      trace::Log<trace::TraceFormatError>(
          log, "Firmware image refused: line %d is not part of a section dump", lineNumber);
      trace::Log<trace::TraceError>(log, Printable(line));
      return kErrorInvalidImage;
    }
    const std::uint32_t k = data.count;
    if (data.address >= 0x7FFFu - (k + 1)) {
      trace::Log<trace::TraceFormatError>(log, "Executable image too large line %d", lineNumber);
      trace::Log<trace::TraceError>(log, line);
      return kErrorBadFormat;
    }
    std::copy(data.values, data.values + k, image.bytes.begin() + data.address);
    last = data.address + k - 1;
    ++image.dataLines;
  }
  image.length = last + 1;
  return kErrorSuccess;
}

namespace {

ErrorCode RefuseUnreadable(ErrorCode code, QObject* log) {
  trace::Log<trace::TraceFormatError>(log, "Unable to open firmware (%d)", 2);
  trace::Log<trace::TraceFormatMessage>(log, code);
  return code;
}

ErrorCode RefuseOversized(qint64 size, QObject* log) {
  trace::Log<trace::TraceFormatError>(
      log, "Firmware image refused: the file holds %lld bytes, more than a section dump can",
      static_cast<long long>(size));
  return kErrorInvalidImage;
}

// The embedded image, from the program's resources.
ErrorCode ReadResource(const std::string& source, std::string& text, QObject* log) {
  QFile file(QString::fromStdString(source));
  if (!file.open(QIODevice::ReadOnly)) {
    trace::Log<trace::TraceFormatError>(log, "Unable to open firmware (%d)", 1);
    trace::Log<trace::TraceFormatMessage>(log, kErrorFileNotFound);
    return kErrorFileNotFound;
  }
  text = file.read(kMaxDumpBytes).toStdString();
  return kErrorSuccess;
}

// A dump file the user names. Only a regular file is read: opening a FIFO or a terminal
// would wait for a writer, so the open does not block and the type is checked on the handle.
ErrorCode ReadDumpFile(const std::string& path, std::string& text, QObject* log) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      trace::Log<trace::TraceFormatError>(log, "Unable to open firmware (%d)", 1);
      trace::Log<trace::TraceFormatMessage>(log, kErrorFileNotFound);
      return kErrorFileNotFound;
    }
    return RefuseUnreadable(err == EACCES || err == EPERM ? kErrorAccessDenied : kErrorReadFault,
                            log);
  }
  struct stat st {};
  ErrorCode rc = kErrorSuccess;
  if (::fstat(fd, &st) != 0) {
    rc = RefuseUnreadable(kErrorReadFault, log);
  } else if (!S_ISREG(st.st_mode)) {
    trace::Log<trace::TraceFormatError>(log, "Firmware image refused: \"%s\" is not a regular file",
                                        path.c_str());
    rc = kErrorInvalidImage;
  } else if (st.st_size > kMaxDumpBytes) {
    rc = RefuseOversized(st.st_size, log);
  } else {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        rc = RefuseUnreadable(kErrorReadFault, log);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  return rc;
}

}  // namespace

ErrorCode ParseFirmwareImage(const std::string& source, FirmwareImage& image, QObject* log) {
  image = FirmwareImage();
  std::string text;
  const ErrorCode read =
      source.starts_with(":/") ? ReadResource(source, text, log) : ReadDumpFile(source, text, log);
  if (read != kErrorSuccess) return read;
  if (const ErrorCode rc = ParseFirmwareText(text, image, log); rc != kErrorSuccess) return rc;
  return CheckImageUsable(image, log);
}

ErrorCode CheckImageUsable(const FirmwareImage& image, QObject* log) {
  if (image.dataLines == 0) {
    trace::Log<trace::TraceError>(
        log, "Firmware image refused: the file holds no data lines of a section dump");
    return kErrorInvalidImage;
  }
  if (image.length < kBootRecordBytes) {
    trace::Log<trace::TraceFormatError>(
        log, "Firmware image refused: it holds %u bytes, less than the %u-byte boot record",
        image.length, kBootRecordBytes);
    return kErrorInvalidImage;
  }
  return kErrorSuccess;
}

}  // namespace ostrimo::device
