// Feeds arbitrary texts to the firmware dump parser. It must either refuse the text with 11 or
// give an image no longer than 32 KB; it must never write outside the image.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/FirmwareImage.h"

using namespace ostrimo::device;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FirmwareImage image;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto rc = ParseFirmwareText(text, image, nullptr);
  if (rc != 0 && rc != 11) std::abort();
  if (rc == 0 && (image.length == 0 || image.length > kFirmwareCapacity)) std::abort();
  return 0;
}
