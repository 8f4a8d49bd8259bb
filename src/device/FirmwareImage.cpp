#include "device/FirmwareImage.h"

#include <QFile>
#include <cctype>
#include <numeric>

#include "platform/Format.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using namespace platform;

std::uint32_t FirmwareImage::Checksum() const {
  return std::accumulate(bytes.begin(), bytes.begin() + length, std::uint32_t{0});
}

namespace {

// Reads a hexadecimal number of at most maxDigits digits after optional blanks.
bool ReadHex(const std::string& line, std::size_t& pos, int maxDigits, std::uint32_t& value) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  int digits = 0;
  std::uint32_t v = 0;
  while (pos < line.size() && digits < maxDigits &&
         std::isxdigit(static_cast<unsigned char>(line[pos]))) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[pos])));
    v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    ++pos;
    ++digits;
  }
  if (digits == 0) return false;
  value = v;
  return true;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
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
    if (line.empty()) continue;
    if (line.find("file format") != std::string::npos) {
      trace::Log<trace::TraceComment>(log, line);
      continue;
    }
    std::size_t pos = 0;
    std::uint32_t address = 0;
    // An address of more than eight digits cannot be in the image; reading stops there.
    if (!ReadHex(line, pos, 8, address)) continue;
    std::uint8_t values[16];
    std::uint32_t k = 0;
    for (std::uint32_t v = 0; k < 16 && ReadHex(line, pos, 2, v); ++k) {
      values[k] = static_cast<std::uint8_t>(v);
    }
    if (k == 0) continue;  // a heading such as "Contents of section .text:"
    if (address >= 0x7FFFu - (k + 1)) {
      trace::Log<trace::TraceFormatError>(log, "Executable image too large line %d", lineNumber);
      trace::Log<trace::TraceError>(log, line);
      return kErrorBadFormat;
    }
    std::copy(values, values + k, image.bytes.begin() + address);
    last = address + k - 1;
    ++image.dataLines;
  }
  image.length = last + 1;
  return kErrorSuccess;
}

ErrorCode ParseFirmwareImage(const std::string& source, FirmwareImage& image, QObject* log) {
  image = FirmwareImage();
  QFile file(QString::fromStdString(source));
  if (!file.exists()) {
    trace::Log<trace::TraceFormatError>(log, "Unable to open firmware (%d)", 1);
    trace::Log<trace::TraceFormatMessage>(log, kErrorFileNotFound);
    return kErrorFileNotFound;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    const ErrorCode code =
        file.error() == QFileDevice::PermissionsError ? kErrorAccessDenied : kErrorReadFault;
    trace::Log<trace::TraceFormatError>(log, "Unable to open firmware (%d)", 2);
    trace::Log<trace::TraceFormatMessage>(log, code);
    return code;
  }
  if (file.size() > kMaxDumpBytes) {
    trace::Log<trace::TraceFormatError>(
        log, "Firmware image refused: the file holds %lld bytes, more than a section dump can",
        static_cast<long long>(file.size()));
    return kErrorInvalidImage;
  }
  const QByteArray data = file.read(kMaxDumpBytes);
  if (const ErrorCode rc = ParseFirmwareText(data.toStdString(), image, log); rc != kErrorSuccess)
    return rc;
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
