// Feeds arbitrary texts to the firmware dump parser and the check that precedes a download. The
// text must be refused with 11 (too large) or 193 (no usable image), or give an image of data
// lines that holds at least the boot record and no more than 32 KB; nothing may be written
// outside the image.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/FirmwareImage.h"

using namespace ostrimo::device;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FirmwareImage image;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto rc = ParseFirmwareText(text, image, nullptr);
  if (rc != 0 && rc != 11) std::abort();
  if (rc == 0 && (image.length == 0 || image.length > kFirmwareCapacity)) std::abort();
  if (rc == 0) rc = CheckImageUsable(image, nullptr);
  if (rc != 0 && rc != 11 && rc != 193) std::abort();
  if (rc == 0 && (image.dataLines == 0 || image.length < kBootRecordBytes)) std::abort();
  return 0;
}
