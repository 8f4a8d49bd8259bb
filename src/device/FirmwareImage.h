#pragma once
// The controller's firmware image, read from its section-dump text (the embedded demo image or
// an external dump from the controller's maker). Safe on any thread.

#include <QObject>
#include <array>
#include <cstdint>
#include <string>

#include "platform/SystemError.h"

namespace ostrimo::device {

inline constexpr std::size_t kFirmwareCapacity = 0x8000;

struct FirmwareImage {
  std::array<std::uint8_t, kFirmwareCapacity> bytes;
  std::uint32_t length = 0;

  FirmwareImage() { bytes.fill(0xFF); }
  // 32-bit sum of the image's bytes, as the controller computes it.
  std::uint32_t Checksum() const;
};

// The embedded demo image's resource path.
inline constexpr const char* kEmbeddedFirmware = ":/firmware/demo.dump";

// Parses a section dump text into the image; traces to log. Returns 0 or 11 (too large).
platform::ErrorCode ParseFirmwareText(const std::string& text, FirmwareImage& image, QObject* log);

// Loads the dump (a resource path or a file) and parses it. A missing source traces
// "Unable to open firmware (1)", an unreadable one "(2)", with the system's text.
platform::ErrorCode ParseFirmwareImage(const std::string& source, FirmwareImage& image, QObject* log);

}  // namespace ostrimo::device
