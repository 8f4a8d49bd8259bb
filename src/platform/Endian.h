// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Explicit little-endian access to byte buffers (frames and payloads are little-endian).

#include <bit>
#include <cstdint>
#include <cstring>

namespace ostrimo::platform {

// Assembles and splits 16-bit, 32-bit and float values byte by byte with shifts, so the result
// depends on neither the host's byte order nor the alignment of p; the caller must guarantee two
// or four accessible bytes.
inline std::uint32_t ReadU32(const std::uint8_t* p) {
  // Each byte is widened before its shift, since a promoted int would overflow at p[3] << 24 from
  // 0x80 up. Bytes 78 56 34 12 give 0x12345678.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline float ReadF32(const std::uint8_t* p) {
  return std::bit_cast<float>(ReadU32(p));
}

inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteF32(std::uint8_t* p, float v) {
  WriteU32(p, std::bit_cast<std::uint32_t>(v));
}

}  // namespace ostrimo::platform
