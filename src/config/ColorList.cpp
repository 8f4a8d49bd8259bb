// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ColorList.h"

#include <cctype>

#include "platform/Format.h"

namespace ostrimo::config {

namespace {

// Converts between colour names and 0x00BBGGRR values. Both directions search kColorList first and
// fall back to the RGB(r,g,b) form, which small helpers parse by moving a shared position forward.
void SkipBlanks(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

bool ReadPart(std::string_view s, std::size_t& pos, int& value) {
  SkipBlanks(s, pos);
  std::size_t start = pos;
  int v = 0;
  // Stopping after four digits keeps v at 9999 or less, so it cannot overflow, yet still lets
  // "1000" be read and refused as above 255.
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 4) {
    v = v * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start || v > 255) return false;
  value = v;
  return true;
}

bool Expect(std::string_view s, std::size_t& pos, char c) {
  SkipBlanks(s, pos);
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::uint32_t ColorValueOf(std::string_view name) {
  for (const auto& c : kColorList) {
    if (name == c.name) return c.value;
  }
  if (name.size() < 3) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "RGB"[i]) return 0;
  }
  std::size_t pos = 3;
  int r = 0, g = 0, b = 0;
  // "rgb(255, 128,0)" gives 0x000080FF. A malformed text gives 0, the same value as black.
  if (!Expect(name, pos, '(') || !ReadPart(name, pos, r) || !Expect(name, pos, ',') ||
      !ReadPart(name, pos, g) || !Expect(name, pos, ',') || !ReadPart(name, pos, b) ||
      !Expect(name, pos, ')')) {
    return 0;
  }
  return Rgb(r, g, b);
}

std::string ColorNameOf(std::uint32_t value) {
  for (const auto& c : kColorList) {
    if (c.value == value) return c.name;
  }
  // Red is in the lowest byte, so 0x000080FF becomes "RGB(255,128,0)", which ColorValueOf turns
  // back into the same value.
  return platform::Format("RGB(%d,%d,%d)", static_cast<int>(value & 0xFF),
                          static_cast<int>((value >> 8) & 0xFF),
                          static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace ostrimo::config
