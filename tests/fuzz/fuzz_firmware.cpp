// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary texts to the firmware dump parser and the check that precedes a download. The
// text must be refused with 11 (too large) or 193 (a line that is no part of a dump, or no
// usable image), or give an image of data lines that holds at least the boot record and no
// more than 32 KB; nothing may be written outside the image. A text that is accepted keeps
// every line a dump is made of: only empty lines, headings and lines that start with a blank
// followed by a hexadecimal digit.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/FirmwareImage.h"

using namespace ostrimo::device;

namespace {

bool LooksLikeDumpLines(const std::string& text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.empty() || line.starts_with("Contents of section ") ||
        line.find("file format") != std::string::npos) {
      continue;
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first == 0 || first == std::string::npos ||
        !std::isxdigit(static_cast<unsigned char>(line[first]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FirmwareImage image;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto rc = ParseFirmwareText(text, image, nullptr);
  if (rc != 0 && rc != 11 && rc != 193) std::abort();
  if (rc == 0 && (image.length == 0 || image.length > kFirmwareCapacity)) std::abort();
  if (rc == 0 && !LooksLikeDumpLines(text)) std::abort();
  if (rc == 0) rc = CheckImageUsable(image, nullptr);
  if (rc != 0 && rc != 11 && rc != 193) std::abort();
  if (rc == 0 && (image.dataLines == 0 || image.length < kBootRecordBytes)) std::abort();
  return 0;
}
