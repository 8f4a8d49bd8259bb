// SPDX-License-Identifier: GPL-3.0-or-later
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
// The boot record, the first bytes of every image, is sent whole before the image itself.
inline constexpr std::uint32_t kBootRecordBytes = 2560;
// A dump of a 32 KB image is well under 1 MB of text; anything larger is not a dump.
inline constexpr qint64 kMaxDumpBytes = 4 << 20;

struct FirmwareImage {
  std::array<std::uint8_t, kFirmwareCapacity> bytes;
  std::uint32_t length = 0;
  std::uint32_t dataLines = 0;  // lines that stored bytes

  FirmwareImage() { bytes.fill(0xFF); }
  // 32-bit sum of the image's bytes, as the controller computes it.
  std::uint32_t Checksum() const;
};

// The embedded demo image's resource path.
inline constexpr const char* kEmbeddedFirmware = ":/firmware/demo.dump";

// Parses a section dump text into the image; traces to log. Only empty lines, the header line
// naming the file format, section headings and data lines (address, byte groups, optional ASCII
// rendering that matches the bytes) are part of a dump. Returns 0, 11 (too large) or
// kErrorInvalidImage (a line that is no part of a dump).
platform::ErrorCode ParseFirmwareText(const std::string& text, FirmwareImage& image, QObject* log);

// Whether a parsed image can be downloaded: it has data lines and holds at least the boot
// record. Traces why not and returns kErrorInvalidImage, or 0.
platform::ErrorCode CheckImageUsable(const FirmwareImage& image, QObject* log);

// Loads the dump (a resource path or a file), parses it and checks that it can be downloaded.
// A missing source traces "Unable to open firmware (1)", an unreadable one "(2)", with the
// system's text; anything but a regular file (a FIFO, a terminal, a folder) and a file larger
// than any dump are refused unread, with kErrorInvalidImage.
platform::ErrorCode ParseFirmwareImage(const std::string& source, FirmwareImage& image,
                                       QObject* log);

}  // namespace ostrimo::device
